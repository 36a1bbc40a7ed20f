#include "bench/harness.h"
#include "bench/sections.h"

#include "app/session.h"
#include "engine/assets.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/game.h"
#include "engine/platform/scripted/scripted_platform.h"
#include "engine/platform/sdl/letterbox.h"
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

#include <SDL.h>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>

// One whole frame of the real game (events, ticks, collisions, drawing) at a late wave,
// against a naive loop that only blits the same pictures.

namespace vorlix::bench {

namespace {

constexpr std::size_t wave_coins = 55;
constexpr std::size_t figures_kept = 40;

class LateWave {
public:
    LateWave() {
        auto platform = std::make_unique<ScriptedPlatform>();
        // A fixed seed, so every run plays the same.
        auto random = std::make_unique<SystemRandom>(12345);
        m_platform = platform.get();
        // Without a frame cap whatever the environment says: the timings are the point.
        m_session =
            std::make_unique<Session>(std::move(platform), std::move(random), SessionOptions{.fps_cap = 0});
        m_game = &m_session->game();
        m_game->initialize_game();
        m_game->log_fps = false;
        m_game->on_start([this] {
            game_start();
            // The wave is kept full by hand; the life is large so escaping coins cost nothing.
            single<CoinSpawner>()->paused = true;
            basic_life(1'000'000'000);
            auto fire = single<FireEntity>();
            fire->powers->fire_rate = 0.05;
            fire->powers->coins_pierced = 1'000'000;
            m_game->ticking->add_tick_function([this] { keep_the_wave_full(); }, TickOrder::POST_RENDER);
        });
        m_game->begin();
        m_platform->queue_event(0, Event::key_press(SDLK_SPACE));
        for (int i = 0; i < 600; ++i)
            m_game->run_frame();
    }
    ~LateWave() {
        m_platform->queue_event(m_platform->frames_started(), Event::close_request());
        m_game->run_frame();
        m_game->finish();
        m_session.reset();
    }

    void open_shop() {
        auto menu = make<PowerupMenu>(single<FireEntity>()->powers);
        m_game->world->spawn_entity(menu);
        for (int i = 0; i < 120; ++i)
            m_game->run_frame();
    }

    void frame() { m_game->run_frame(); }
    // The same frame with the world repainted in full, whatever the renderer would choose.
    void full_frame() {
        m_game->renderer->repaint_next_frames = 1;
        m_game->run_frame();
    }

    // A new fullscreen window: shown whole once, as the platform does after a resize.
    void show_on(SDL_Surface* window) { m_letterbox.present(m_platform->screen().sdl(), window, {}, true); }
    // Fullscreen: the frame, then its changed areas scaled into the window, as the real
    // platform shows them.
    void scaled_frame(SDL_Surface* window) {
        m_game->run_frame();
        m_letterbox.present(m_platform->screen().sdl(), window, m_platform->last_presented(), false);
    }
    // The naive way: the same blits, then the whole picture scaled in SDL's fastest form,
    // a plain stretch without blending.
    void naive_scaled_frame(SDL_Surface* window) {
        naive_frame();
        SDL_Surface* picture = m_platform->screen().sdl();
        SDL_Rect to{m_letterbox.view().x, m_letterbox.view().y, m_letterbox.view().w, m_letterbox.view().h};
        SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
        SDL_BlitScaled(picture, nullptr, window, &to);
        SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_BLEND);
    }
    // The frame without its drawing: events, ticks and collisions.
    void logic() {
        auto& g = *m_game;
        g.event->process_events();
        g.ticking->run_ticks(TickOrder::ENTITY);
        g.ticking->run_ticks(TickOrder::POST_ENTITY);
        g.collision->refresh_collisions();
        g.ticking->run_ticks(TickOrder::PRE_RENDER);
    }

    // The same pictures, each blitted whole in draw order over the background.
    void naive_frame() {
        auto& screen = *m_platform->screen().sdl();
        SDL_BlitSurface(m_naive_pictures(*m_game->renderer->background()), nullptr, &screen, nullptr);
        for (auto which : {RenderingGroup::DEFAULT, RenderingGroup::UI}) {
            for (auto const& member : m_game->renderer->group(which).sprites()) {
                if (member->image->rect().empty())
                    continue;
                SDL_Rect target{member->rect.x, member->rect.y, 0, 0};
                SDL_BlitSurface(m_naive_pictures(*member->image), nullptr, &screen, &target);
            }
        }
    }

    std::size_t count(std::type_index type) const { return m_game->world->count_entities(type); }

private:
    template <typename T> RefPtr<T> single() { return m_game->world->get_single_entity<T>(); }

    void keep_the_wave_full() {
        auto& world = *m_game->world;
        while (count(typeid(ClassicCoinEntity)) + count(typeid(WizardCoinEntity)) < wave_coins) {
            int const y = m_game->random().randint(258, 503);
            if (m_game->random().randint(0, 2) == 0)
                world.spawn_entity(make<WizardCoinEntity>(0, y));
            else
                world.spawn_entity(make<ClassicCoinEntity>(0, y));
        }
        // A late game has a tally of a few dozen figures; the oldest ones go.
        auto figures = world.get_entities<EnemyEntity>();
        for (std::size_t i = 0; i + figures_kept < figures.size(); ++i)
            world.destroy_entity(*figures[i]);
    }

    LogCapture m_quiet;
    ScriptedPlatform* m_platform = nullptr;
    std::unique_ptr<Session> m_session;
    Game* m_game = nullptr;
    NaivePictures m_naive_pictures;
    Letterbox m_letterbox{1280, 720};
};

void late_wave(bool shop_open) {
    LateWave scene;
    if (shop_open)
        scene.open_shop();
    auto const times =
        time_together({[&] { scene.naive_frame(); }, [&] { scene.frame(); }, [&] { scene.full_frame(); }});
    double const naive = times[0];
    double const game = times[1];
    double const full = times[2];
    std::string const what = std::string("late wave") + (shop_open ? ", shop open" : "");
    std::printf("  %s: %zu coins, %zu dragons, %zu figures, %zu wizard shots\n", what.c_str(),
                scene.count(typeid(ClassicCoinEntity)) + scene.count(typeid(WizardCoinEntity)),
                scene.count(typeid(DragonEntity)), scene.count(typeid(EnemyEntity)),
                scene.count(typeid(WizardProjectileEntity)));
    print_case(what + ": naive blit loop", naive, naive);
    print_case(what + ": game frame, all phases", game, naive);
    print_case(what + ": game frame, full repaint forced", full, naive);
    double logic = std::numeric_limits<double>::infinity();
    for (int round = 0; round < 3; ++round)
        logic = std::min(logic, time_ns([&] { scene.logic(); }));
    print_case(what + ": of which events, ticks and collisions", logic, naive);

    record_goal(what + ": game frame / naive blit loop", game / naive, 0.6);
    record_goal(what + ": game frame / full repaint forced", game / full, 1.05);
    if (shop_open)
        return;
    for (auto const& [width, height] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
        SDL_Surface* window = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        scene.show_on(window);
        auto const scaled_times =
            time_together({[&] { scene.naive_scaled_frame(window); }, [&] { scene.scaled_frame(window); }});
        double const naive_scaled = scaled_times[0];
        double const game_scaled = scaled_times[1];
        SDL_FreeSurface(window);
        std::string const size = std::to_string(width) + "x" + std::to_string(height);
        print_case(what + ", " + size + " fullscreen: naive blits, whole picture scaled", naive_scaled,
                   naive_scaled);
        print_case(what + ", " + size + " fullscreen: game frame, changed areas scaled", game_scaled,
                   naive_scaled);
        if (width == 3840)
            record_goal(what + ", " + size + ": game frame / naive scaled loop", game_scaled / naive_scaled,
                        0.35);
    }
}

} // namespace

void run_game_frame() {
    print_header("Game: one whole frame at a late wave (ratio to the naive blit loop)");
    late_wave(false);
    late_wave(true);
}

} // namespace vorlix::bench
