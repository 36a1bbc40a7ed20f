/*
 * Sets up a session on a scripted platform and steps its game by hand, so that whole frames, their
 * logic alone or a naive redraw can be timed on the same live objects. The constructor hooks into
 * the game's start, then plays the scene in. From then on each full frame ends by topping up the
 * coins and trimming the figures, which keeps the load steady however many frames are timed. The
 * plain platform and game pointers refer to what the session holds, so they are valid until the
 * destructor resets it.
 */
#include "bench/late_wave.h"

#include "app/session.h"
#include "engine/core/random.h"
#include "engine/game.h"
#include "engine/platform/scripted/scripted_platform.h"
#include "engine/systems/collision.h"
#include "engine/systems/event.h"
#include "engine/systems/rendering.h"
#include "engine/systems/ticking.h"
#include "game/coin_spawner.h"
#include "game/coins.h"
#include "game/counters.h"
#include "game/fire.h"
#include "game/powerup_menu.h"
#include "game/vorlix.h"

namespace vorlix::bench {

namespace {

constexpr std::size_t wave_coins = 55;
constexpr std::size_t figures_kept = 40;

template <typename T> RefPtr<T> single(Game& game) {
    return game.world->get_single_entity<T>();
}

} // namespace

LateWave::LateWave() {
    auto platform = std::make_unique<ScriptedPlatform>();
    // A fixed seed, so every run plays the same.
    auto random = std::make_unique<SystemRandom>(12345);
    // Taken before the move below, which leaves the local pointer empty.
    m_platform = platform.get();
    // Without a frame cap whatever the environment says: the timings are the point.
    m_session =
        std::make_unique<Session>(std::move(platform), std::move(random), SessionOptions{.fps_cap = 0});
    m_game = &m_session->game();
    m_game->initialize_game();
    m_game->log_fps = false;
    // Registered before begin, so the hook is in place when the game starts.
    m_game->on_start([this] {
        game_start();
        // The wave is kept full by hand; the life is large so escaping coins cost nothing.
        single<CoinSpawner>(*m_game)->paused = true;
        basic_life(1'000'000'000);
        auto fire = single<FireEntity>(*m_game);
        fire->powers->fire_rate = 0.05;
        fire->powers->coins_pierced = 1'000'000;
        m_game->ticking->add_tick_function([this] { keep_the_wave_full(); }, TickOrder::POST_RENDER);
    });
    m_game->begin();
    m_platform->queue_event(0, Event::key_press(SDLK_SPACE));
    for (int i = 0; i < 600; ++i)
        m_game->run_frame();
}

LateWave::~LateWave() {
    // Frames count from 0, so the number started so far is the index of the next one, and the
    // request is due in the run_frame below.
    m_platform->queue_event(m_platform->frames_started(), Event::close_request());
    m_game->run_frame();
    m_game->finish();
    m_session.reset();
}

void LateWave::open_shop() {
    // The menu gets the powers of the fire in play, so the game must have started. The frames
    // after it keep the menu's first appearance out of the timings.
    auto menu = make<PowerupMenu>(single<FireEntity>(*m_game)->powers);
    m_game->world->spawn_entity(menu);
    for (int i = 0; i < 120; ++i)
        m_game->run_frame();
}

void LateWave::frame() {
    m_game->run_frame();
}

void LateWave::full_frame() {
    // Set again on every call, so each timed frame is a full repaint.
    m_game->renderer->repaint_next_frames = 1;
    m_game->run_frame();
}

void LateWave::show_on(SDL_Surface* window) {
    m_letterbox.present(m_platform->screen().sdl(), window, {}, true);
}

void LateWave::scaled_frame(SDL_Surface* window) {
    m_game->run_frame();
    // The areas are read after run_frame, so they are those of the frame just drawn.
    m_letterbox.present(m_platform->screen().sdl(), window, m_platform->last_presented(), false);
}

void LateWave::naive_scaled_frame(SDL_Surface* window) {
    naive_frame();
    SDL_Surface* picture = m_platform->screen().sdl();
    // Uses the letterbox's own view, so both ways fill the same part of the window.
    SDL_Rect to{m_letterbox.view().x, m_letterbox.view().y, m_letterbox.view().w, m_letterbox.view().h};
    SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
    SDL_BlitScaled(picture, nullptr, window, &to);
    // The game goes on drawing with this surface, so blending is turned back on after the plain
    // stretch.
    SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_BLEND);
}

// Collisions are refreshed after the entity ticks, so they see the new positions. POST_RENDER
// ticks are left out, so coins lost here are replaced in the next whole frame.
void LateWave::logic() {
    auto& g = *m_game;
    g.event->process_events();
    g.ticking->run_ticks(TickOrder::ENTITY);
    g.ticking->run_ticks(TickOrder::POST_ENTITY);
    g.collision->refresh_collisions();
    g.ticking->run_ticks(TickOrder::PRE_RENDER);
}

void LateWave::naive_frame() {
    auto& screen = *m_platform->screen().sdl();
    SDL_BlitSurface(m_naive_pictures(*m_game->renderer->background()), nullptr, &screen, nullptr);
    // UI comes second so that it lies on top of the play.
    for (auto which : {RenderingGroup::DEFAULT, RenderingGroup::UI}) {
        for (auto const& member : m_game->renderer->group(which).sprites()) {
            if (member->image->rect().empty())
                continue;
            // SDL takes just the position from this rectangle and writes the clipped area back
            // into it, so each blit gets a fresh one.
            SDL_Rect target{member->rect.x, member->rect.y, 0, 0};
            SDL_BlitSurface(m_naive_pictures(*member->image), nullptr, &screen, &target);
        }
    }
}

std::size_t LateWave::count(std::type_index type) const {
    return m_game->world->count_entities(type);
}

void LateWave::keep_the_wave_full() {
    auto& world = *m_game->world;
    while (count(typeid(ClassicCoinEntity)) + count(typeid(WizardCoinEntity)) < wave_coins) {
        // The height is drawn before the kind of coin. Swapping the two draws would change the
        // game that the fixed seed plays.
        int const y = m_game->random().randint(258, 503);
        if (m_game->random().randint(0, 2) == 0)
            world.spawn_entity(make<WizardCoinEntity>(0, y));
        else
            world.spawn_entity(make<ClassicCoinEntity>(0, y));
    }
    // A late game has a tally of a few dozen figures; the oldest ones go.
    auto figures = world.get_entities<EnemyEntity>();
    // Adding on the left avoids an unsigned wrap when there are fewer than 40 figures. With 43,
    // indexes 0 to 2 go; with 30, none.
    for (std::size_t i = 0; i + figures_kept < figures.size(); ++i)
        world.destroy_entity(*figures[i]);
}

} // namespace vorlix::bench
