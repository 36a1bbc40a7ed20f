/*
 * Plays one late-wave scene with the shop closed and a second with it open, and prints what a game
 * frame costs next to naive blits of the same scene. The frame variants run in turns on one live
 * scene, so each timed game frame also moves the game on for the others. Times are printed at
 * once, while the ratios that have a limit are also recorded for the closing summary. The
 * fullscreen sizes are measured with the shop closed.
 */
#include "bench/harness.h"
#include "bench/late_wave.h"
#include "bench/sections.h"

#include "game/coins.h"
#include "game/fire.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

// One whole frame of the real game (events, ticks, collisions, drawing) at a late wave,
// against a naive loop that only blits the same pictures.

namespace vorlix::bench {

namespace {

void late_wave(bool shop_open) {
    LateWave scene;
    if (shop_open)
        scene.open_shop();
    // Results come back in the order of this list, which the indexes below rely on.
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
    // Timed apart from the frames above. Starting at infinity lets the first round set the value,
    // and the smallest of three medians drops rounds slowed by other load.
    double logic = std::numeric_limits<double>::infinity();
    for (int round = 0; round < 3; ++round)
        logic = std::min(logic, time_ns([&] { scene.logic(); }));
    print_case(what + ": of which events, ticks and collisions", logic, naive);

    // Goals are upper limits on a ratio: 0.6 lets the game frame take at most 60 % of the naive
    // time, and 1.05 lets it cost 5 % more than a forced full repaint.
    record_goal(what + ": game frame / naive blit loop", game / naive, 0.6);
    record_goal(what + ": game frame / full repaint forced", game / full, 1.05);
    if (shop_open)
        return;
    for (auto const& [width, height] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
        SDL_Surface* window = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        // The window needs the whole picture before timing starts, since scaled_frame adds just
        // the areas that changed.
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

// Each call builds and tears down its own scene, so the open shop can't affect the closed case.
void run_game_frame() {
    print_header("Game: one whole frame at a late wave (ratio to the naive blit loop)");
    late_wave(false);
    late_wave(true);
}

} // namespace vorlix::bench
