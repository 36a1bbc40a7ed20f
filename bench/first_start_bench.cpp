#include "bench/sections.h"

#include "app/session.h"
#include "engine/assets.h"
#include "engine/platform/scripted/scripted_platform.h"
#include "game/coins.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

// The frame in which a game starts: the first game of a run against the one restarted after
// it, each run a new session on fresh pictures, as a program launched anew. Timed by the
// clock on the wall: the frame happens once per game, there is no batch to repeat.

namespace vorlix::bench {

namespace {

struct StartFrames {
    double begin_ms;
    double first_ms;
    double next_ms;
};

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

StartFrames one_run() {
    // Forgets every picture, scaled or not, with what was made for drawing it.
    assets::override_location_for_testing(std::nullopt);
    auto platform = std::make_unique<ScriptedPlatform>();
    auto random = std::make_unique<ScriptedRandom>();
    random->set_fallback([](int low, int) { return low; });
    ScriptedPlatform& script = *platform;
    // JOUER in frame 1, a coin past the edge after frame 3 loses, REJOUER in frame 6.
    for (auto const& [frame, x, y] : {std::tuple{1, 640, 360}, std::tuple{6, 640, 500}}) {
        script.move_pointer(frame, x, y);
        script.queue_event(frame, Event::mouse_press(MouseButton::Left, x, y));
        script.queue_event(frame, Event::mouse_release(MouseButton::Left, x, y));
    }
    script.close_after(8);
    Session session(std::move(platform), std::move(random), SessionOptions{.fps_cap = 0});
    StartFrames result{};
    auto start = std::chrono::steady_clock::now();
    session.begin();
    result.begin_ms = ms_since(start);
    for (int frame = 0;; ++frame) {
        start = std::chrono::steady_clock::now();
        if (!session.frame())
            break;
        double const ms = ms_since(start);
        if (frame == 1)
            result.first_ms = ms;
        if (frame == 6)
            result.next_ms = ms;
        if (frame == 3)
            session.game().world->spawn_entity(make<ClassicCoinEntity>(1280, 300));
    }
    return result;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

void run_first_start() {
    std::printf(
        "\nGame start: the frame in which a game starts, and the run's start (median of 9 runs, ms)\n");
    std::vector<double> begins, firsts, nexts;
    for (int run = 0; run < 9; ++run) {
        auto const frames = one_run();
        begins.push_back(frames.begin_ms);
        firsts.push_back(frames.first_ms);
        nexts.push_back(frames.next_ms);
    }
    std::printf("  run's start, up to the start screen: %.1f ms\n", median(begins));
    std::printf("  first game's start frame:            %.1f ms\n", median(firsts));
    std::printf("  restarted game's start frame:        %.1f ms\n", median(nexts));
}

} // namespace vorlix::bench
