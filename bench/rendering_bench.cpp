#include "bench/harness.h"
#include "bench/sections.h"

#include "engine/assets.h"
#include "engine/core/log.h"
#include "engine/game.h"
#include "engine/platform/scripted/scripted_platform.h"
#include "engine/systems/rendering.h"

#include <SDL.h>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// Frames of the renderer against the naive way of drawing the same pictures: one
// SDL_BlitSurface of the background and one of every sprite, every frame.

namespace vorlix::bench {

namespace {

constexpr int screen_width = 1280;
constexpr int screen_height = 720;

// A picture with real alpha: an opaque core, a soft rim and transparent corners.
RefPtr<Surface> soft_disc(int size, Color color) {
    auto surface = Surface::create(size, size);
    surface->fill({0, 0, 0, 0});
    double const radius = size / 2.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double const distance = std::hypot(x + 0.5 - radius, y + 0.5 - radius);
            double const alpha = std::clamp((radius - distance) / (radius * 0.3), 0.0, 1.0);
            surface->fill_rect({x, y, 1, 1},
                               {color.r, color.g, color.b, static_cast<std::uint8_t>(alpha * 255)});
        }
    }
    return surface;
}

// An opaque picture with some variation, as a ground image.
RefPtr<Surface> ground() {
    auto surface = Surface::create(screen_width, screen_height);
    for (int band = 0; band < screen_height; band += 8)
        surface->fill_rect({0, band, screen_width, 8}, {static_cast<std::uint8_t>(40 + band % 60), 20,
                                                        static_cast<std::uint8_t>(band / 4), 255});
    return surface;
}

// A window-sized scenery picture: mostly transparent, with an opaque strip at the bottom
// and a half-transparent haze above it, as the game's foreground.
RefPtr<Surface> scenery() {
    auto surface = Surface::create(screen_width, screen_height);
    surface->fill({0, 0, 0, 0});
    surface->fill_rect({0, 600, screen_width, 120}, {20, 90, 20, 255});
    surface->fill_rect({0, 560, screen_width, 40}, {200, 200, 255, 100});
    return surface;
}

// A headless game with a started renderer drawing onto an offscreen window.
class Scene {
public:
    Scene() {
        auto platform = std::make_unique<ScriptedPlatform>();
        m_platform = platform.get();
        m_game = std::make_unique<Game>(std::move(platform), std::make_unique<ScriptedRandom>());
        m_game->initialize_game();
        m_game->log_fps = false;
        m_platform->open_window("Vorlix bench", screen_width, screen_height);
        m_game->renderer->start();
        // Pictures are prepared as the asset loader prepares them.
        set_background(ground()->converted(m_platform->pixel_format()));
    }
    ~Scene() {
        sprites.clear();
        m_movers.clear();
        m_game.reset();
    }

    void set_background(RefPtr<Surface> picture) {
        background = std::move(picture);
        m_game->renderer->set_background(background);
        // The naive loop gets the ground in the form SDL draws fastest: run-length encoded
        // (its runs are copied, and unlike SDL's copy blit it leaves the window in cache).
        naive_background = naive_picture(*background);
    }

    // A picture as the naive loop draws it.
    SDL_Surface* naive_picture(Surface const& picture) { return m_naive_pictures(picture); }

    RefPtr<VorlixSprite> add(RefPtr<Surface> image, Vector2 location, int layer = 0,
                             RenderingGroup group = RenderingGroup::DEFAULT) {
        auto sprite = make_sprite(std::move(image), location, true, layer, group);
        m_game->renderer->add_sprite(*sprite);
        sprites.push_back(sprite);
        return sprite;
    }

    // A sprite drifting right and down, wrapping around the window.
    void add_mover(RefPtr<Surface> image, Vector2 location) {
        auto const index = static_cast<double>(m_movers.size());
        m_movers.push_back(add(std::move(image), location));
        m_velocities.push_back({1.5 + std::fmod(index, 5) * 0.75, 0.5 + std::fmod(index, 3) * 0.5});
    }

    // `count` sprites spread over the window, each with its own drift.
    void add_movers(RefPtr<Surface> const& image, int count) {
        for (int i = 0; i < count; ++i)
            add_mover(image, {static_cast<double>((i * 397) % (screen_width - 64)),
                              static_cast<double>((i * 211) % (screen_height - 64))});
    }

    // One frame as the loop runs it: the movers move (ENTITY), the sprites write their
    // position into their rectangle (PRE_RENDER), the renderer paints and shows.
    void frame(bool full_repaint) {
        move();
        for (auto const& sprite : sprites)
            sprite->_update_dirty_state();
        if (full_repaint)
            m_game->renderer->repaint_next_frames = 1;
        m_platform->present(m_game->renderer->render(screen()));
    }

    // The naive frame: the same movement, then every picture blitted in draw order.
    void naive_frame(SDL_Surface* ground) {
        move();
        SDL_BlitSurface(ground, nullptr, screen().sdl(), nullptr);
        for (auto which : {RenderingGroup::DEFAULT, RenderingGroup::UI}) {
            for (auto const& member : m_game->renderer->group(which).sprites()) {
                if (member->image->rect().empty())
                    continue;
                auto const& sprite = static_cast<VorlixSprite const&>(*member);
                SDL_Rect target{static_cast<int>(sprite.position().x), static_cast<int>(sprite.position().y),
                                0, 0};
                SDL_BlitSurface(naive_picture(*sprite.image), nullptr, screen().sdl(), &target);
            }
        }
    }

    // Lets the start-up full repaints pass.
    void settle() {
        for (int i = 0; i < 20; ++i)
            frame(false);
    }

    Game& game() { return *m_game; }
    Surface& screen() { return m_platform->screen(); }
    ScriptedPlatform& platform() { return *m_platform; }

    // The share of the window shown by the last frame.
    double shown_share() const {
        long long shown = 0;
        for (auto const& area : m_platform->last_presented())
            shown += area.area();
        return static_cast<double>(shown) / (screen_width * screen_height);
    }

    RefPtr<Surface> background;
    SDL_Surface* naive_background = nullptr;
    std::vector<RefPtr<VorlixSprite>> sprites;

private:
    void move() {
        for (std::size_t i = 0; i < m_movers.size(); ++i) {
            auto& sprite = *m_movers[i];
            Vector2 next = sprite.position() + m_velocities[i];
            if (next.x > screen_width - 32)
                next.x = -32;
            if (next.y > screen_height - 32)
                next.y = -32;
            sprite.set_position(next);
        }
    }

    LogCapture m_quiet;
    ScriptedPlatform* m_platform = nullptr;
    std::unique_ptr<Game> m_game;
    std::vector<RefPtr<VorlixSprite>> m_movers;
    std::vector<Vector2> m_velocities;
    NaivePictures m_naive_pictures;
};

// The partial repaint's worst cost against the full repaint it could have chosen.
struct WorstPartial {
    double ratio = 0;
    std::string scene;
    void add(std::string const& what, double partial, double full) {
        if (partial / full > ratio) {
            ratio = partial / full;
            scene = what;
        }
    }
};
WorstPartial worst_partial;

void moving_sprites(int count) {
    Scene scene;
    auto const picture = soft_disc(64, {230, 180, 40})->converted(scene.platform().pixel_format());
    scene.add_movers(picture, count);
    scene.settle();

    auto const copied = scene.background->converted_for_copying(scene.screen().pixel_format());
    auto const times = time_together({
        [&] { scene.naive_frame(scene.naive_background); },
        [&] { scene.naive_frame(scene.background->sdl()); },
        [&] { scene.naive_frame(copied->sdl()); },
        [&] { scene.frame(true); },
        [&] { scene.frame(false); },
    });
    std::string const what = std::to_string(count) + " moving 64x64 alpha sprites";
    print_case(what + ": naive blit loop", times[0], times[0]);
    print_case(what + ": naive, background alpha-blended", times[1], times[0]);
    print_case(what + ": naive, background by SDL copy blit", times[2], times[0]);
    print_case(what + ": renderer, full repaint forced", times[3], times[0]);
    print_case(what + ": renderer, partial where it pays", times[4], times[0]);
    worst_partial.add(what, times[4], times[3]);
}

void still_and_small_moves() {
    Scene scene;
    auto const picture = soft_disc(64, {230, 180, 40})->converted(scene.platform().pixel_format());
    for (int i = 0; i < 100; ++i)
        scene.add(picture, {static_cast<double>((i * 397) % 1216), static_cast<double>((i * 211) % 656)});
    auto const small =
        scene.add(soft_disc(16, {255, 255, 255})->converted(scene.platform().pixel_format()), {600, 300}, 1);
    scene.settle();

    double const full = time_ns([&] { scene.frame(true); });
    double const still = time_ns([&] { scene.frame(false); });
    double x = 600;
    double const one_small = time_ns([&] {
        x = x > 1200 ? 0 : x + 1.5;
        small->set_position({x, 300});
        scene.frame(false);
    });
    double const shown = scene.shown_share();
    print_case("100 still sprites: renderer, full repaint", full, full);
    print_case("100 still sprites: renderer, nothing moving", still, full);
    print_case("100 still sprites and one 16x16 moving", one_small, full);
    std::printf("  one 16x16 sprite moving shows %zu area(s), %.3f %% of the window\n",
                scene.platform().last_presented().size(), shown * 100);
}

// The game's kind of frame: the ground, two window-sized scenery pictures (one below,
// one above the movers) and a few dozen coins drifting.
void game_like(int coins) {
    Scene scene;
    auto const coin = soft_disc(48, {240, 200, 30})->converted(scene.platform().pixel_format());
    scene.add_movers(coin, coins);
    scene.add(scenery()->mirrored()->converted(scene.platform().pixel_format()), {0, 0}, -1);
    scene.add(scenery()->converted(scene.platform().pixel_format()), {0, 0}, 200);
    scene.settle();
    auto const times = time_together({
        [&] { scene.naive_frame(scene.naive_background); },
        [&] { scene.frame(true); },
        [&] { scene.frame(false); },
    });
    double const naive = times[0];
    double const full = times[1];
    double const partial = times[2];
    std::string const what = std::to_string(coins) + " coins between two window-sized sceneries";
    print_case(what + ": naive blit loop", naive, naive);
    print_case(what + ": renderer, full repaint forced", full, naive);
    print_case(what + ": renderer, partial where it pays", partial, naive);
    worst_partial.add(what, partial, full);
}

// The game's own pictures: its ground, the scenery below and above the play, and coins of
// 32 to 64 pixels drifting right, with the shop panel open or not.
void game_pictures(int coins, bool shop_open) {
    Scene scene;
    scene.set_background(assets::grounds("background.png"));
    auto const coin = assets::sprite("classic_coin.png");
    for (int i = 0; i < coins; ++i) {
        int const size = 32 + (i * 7) % 33;
        scene.add_mover(coin->scaled(size, size),
                        {static_cast<double>((i * 397) % 1216), static_cast<double>((i * 211) % 656)});
    }
    scene.add(assets::grounds("objects.png"), {0, 0}, 100);
    scene.add(assets::grounds("foreground.png"), {0, 0}, 200);
    if (shop_open)
        scene.add(assets::ui("shop_menu.png"), {280, 40}, 0, RenderingGroup::UI);
    scene.settle();
    auto const times = time_together({
        [&] { scene.naive_frame(scene.naive_background); },
        [&] { scene.frame(true); },
        [&] { scene.frame(false); },
    });
    std::string const what =
        "game pictures, " + std::to_string(coins) + " coins" + (shop_open ? ", shop open" : "");
    print_case(what + ": naive blit loop", times[0], times[0]);
    print_case(what + ": renderer, full repaint forced", times[1], times[0]);
    print_case(what + ": renderer, partial where it pays", times[2], times[0]);
    worst_partial.add(what, times[2], times[1]);
}

// Why pictures are prepared: the same 100 sprites drawn plain and prepared (drawn from
// spans), and a small part of a window-sized picture near its bottom, as a partial
// repaint draws it, from one encoded whole and from the spans.
void run_length_encoding() {
    Scene scene;
    auto const plain = soft_disc(64, {230, 180, 40});
    auto const prepared = plain->converted(scene.platform().pixel_format());
    auto blit_all = [&](Surface const& picture) {
        for (int i = 0; i < 100; ++i)
            scene.screen().blit(picture, (i * 397) % 1216, (i * 211) % 656);
    };
    auto const times = time_together({[&] { blit_all(*plain); }, [&] { blit_all(*prepared); }});
    print_case("100 blits of a 64x64 alpha picture, plain", times[0], times[0]);
    print_case("100 blits of a 64x64 alpha picture, prepared", times[1], times[0]);

    // The game's own sprites, as the world draws them, against SDL's encoding of them.
    std::vector<RefPtr<Surface>> sprites;
    for (char const* name : {"classic_coin.png", "wizard_coin.png", "dragon.png", "enemy1.png",
                             "wizard_projectile.png", "fire.png"})
        sprites.push_back(assets::sprite(name));
    auto blit_sprites = [&](auto&& blit) {
        for (int i = 0; i < 100; ++i)
            blit(*sprites[static_cast<std::size_t>(i) % sprites.size()], (i * 397) % 1216, (i * 211) % 656);
    };
    auto const game_sprites = time_together(
        {[&] {
             blit_sprites([&](Surface const& picture, int x, int y) {
                 SDL_Rect target{x, y, 0, 0};
                 SDL_BlitSurface(scene.naive_picture(picture), nullptr, scene.screen().sdl(), &target);
             });
         },
         [&] {
             blit_sprites([&](Surface const& picture, int x, int y) { scene.screen().blit(picture, x, y); });
         }});
    print_case("100 blits of the game's sprites, SDL's encoding", game_sprites[0], game_sprites[0]);
    print_case("100 blits of the game's sprites, prepared", game_sprites[1], game_sprites[0]);

    // The game's window-sized sceneries, whole, as a full repaint draws them.
    std::vector<RefPtr<Surface>> const sceneries{assets::grounds("objects.png"),
                                                 assets::grounds("foreground.png")};
    auto const scenery_times = time_together({[&] {
                                                  for (auto const& picture : sceneries)
                                                      SDL_BlitSurface(scene.naive_picture(*picture), nullptr,
                                                                      scene.screen().sdl(), nullptr);
                                              },
                                              [&] {
                                                  for (auto const& picture : sceneries)
                                                      scene.screen().blit(*picture, 0, 0);
                                              }});
    print_case("the game's two sceneries whole, SDL's encoding", scenery_times[0], scenery_times[0]);
    print_case("the game's two sceneries whole, prepared", scenery_times[1], scenery_times[0]);

    auto const wide = scenery()->converted(scene.platform().pixel_format());
    SDL_Surface* encoded_whole = scene.naive_picture(*wide);
    auto const corner = [&](SDL_Surface* source) {
        SDL_Rect part{600, 620, 64, 64};
        SDL_Rect target{600, 620, 0, 0};
        SDL_BlitSurface(source, &part, scene.screen().sdl(), &target);
    };
    auto const parts = time_together({[&] { corner(encoded_whole); },
                                      [&] {
                                          scene.screen().blit_area(*wide, {600, 620, 64, 64}, 600, 620);
                                      }});
    print_case("64x64 part at row 620 of a 1280x720 picture, encoded whole", parts[0], parts[0]);
    print_case("64x64 part at row 620 of a 1280x720 picture, prepared", parts[1], parts[0]);
}

} // namespace

void run_rendering() {
    print_header("Rendering: one frame of 1280x720 (ratio to the first line of each group)");
    for (int count : {10, 100, 1000})
        moving_sprites(count);
    still_and_small_moves();
    game_like(10);
    game_like(40);
    game_pictures(10, false);
    game_pictures(40, false);
    game_pictures(10, true);
    record_goal("partial / full repaint, worst scene (" + worst_partial.scene + ")", worst_partial.ratio,
                1.05);
    run_length_encoding();
}

} // namespace vorlix::bench
