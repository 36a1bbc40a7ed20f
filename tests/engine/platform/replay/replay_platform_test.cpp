/*
 * Plays made-up recordings through a ReplayPlatform wrapped round a ScriptedPlatform and checks
 * which frames are unseen, drawn, presented and waited for. One helper builds replays of equal
 * frames without events; another steps the platform through them and notes its answers for the
 * tests to compare. In each step the platform is asked whether the frame is unseen before its
 * events are taken, and whether it is drawn only afterwards.
 */
#include "engine/platform/replay/replay_platform.h"

#include "engine/platform/scripted/scripted_platform.h"

#include <gtest/gtest.h>

namespace vorlix {
namespace {

Replay frames_of(int count, std::uint32_t milliseconds) {
    Replay replay;
    replay.seed = 1;
    for (int i = 0; i < count; ++i)
        replay.frames.push_back({milliseconds, {}});
    return replay;
}

// What the platform says of each frame of a paced watching, frame by frame.
struct Watched {
    std::vector<bool> unseen;
    std::vector<bool> drawn;
    // A running total, like the waits below: a frame's own share is the difference from the entry
    // before it.
    std::vector<int> presents;
    std::vector<std::uint32_t> waited_ms;
};

Watched watch(Replay replay, int show_from) {
    auto inner = std::make_unique<ScriptedPlatform>();
    ScriptedPlatform& window = *inner;
    // Counted before the replay is moved into the platform, after which its frames can no longer
    // be relied on.
    std::size_t const frames = replay.frames.size();
    ReplayPlatform platform(std::move(inner), std::move(replay), true);
    platform.show_from(show_from);
    platform.open_window("Vorlix", 1280, 720);
    Rect const corner{0, 0, 10, 10};
    Watched seen;
    for (std::size_t i = 0; i < frames; ++i) {
        seen.unseen.push_back(platform.unseen());
        platform.take_events();
        seen.drawn.push_back(platform.draws_frame());
        platform.present(std::span(&corner, 1));
        seen.presents.push_back(window.present_count());
        seen.waited_ms.push_back(window.total_delay_ms());
    }
    return seen;
}

// The games before the watched one play unseen: their frames neither wait nor show, and
// only those of the last second before the game are drawn at all.
TEST(ReplayPlatformTest, frames_before_the_shown_game_neither_wait_nor_show_and_most_are_not_drawn) {
    Watched const seen = watch(frames_of(10, 300), 8);
    EXPECT_EQ(seen.unseen, (std::vector<bool>{true, true, true, true, true, true, true, true, false, false}));
    // 4 to 7: 1200 ms, the first second and more.
    EXPECT_EQ(seen.drawn,
              (std::vector<bool>{false, false, false, false, true, true, true, true, true, true}));
    EXPECT_EQ(seen.presents, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 1, 2}));
    EXPECT_EQ(seen.waited_ms[7], 0u) << "no wait before the game";
    EXPECT_GT(seen.waited_ms[9], 0u) << "the game at its pace";
}

TEST(ReplayPlatformTest, the_frames_drawn_unseen_are_those_of_the_last_second_before_the_game) {
    struct Case {
        int count;
        std::uint32_t milliseconds;
        int show_from;
        int first_drawn;
    };
    // At 16 ms, 62 frames make 992 ms and 63 make 1008, so from 150 the drawing starts at 87. Four
    // frames of 250 ms make exactly 1000, which is enough.
    Case const cases[] = {
        {10, 300, 8, 4}, {10, 2000, 8, 7}, {10, 250, 8, 4},    {10, 300, 2, 0},
        {10, 300, 0, 0}, {3, 16, 99, 0},   {200, 16, 150, 87},
    };
    for (auto const& c : cases) {
        Watched const seen = watch(frames_of(c.count, c.milliseconds), c.show_from);
        auto const first = std::find(seen.drawn.begin(), seen.drawn.end(), true) - seen.drawn.begin();
        EXPECT_EQ(first, c.first_drawn)
            << c.count << " frames of " << c.milliseconds << " ms from " << c.show_from;
        // Were nothing drawn, this range would be empty and pass; the comparison above catches
        // that case.
        EXPECT_TRUE(
            std::all_of(seen.drawn.begin() + first, seen.drawn.end(), [](bool drawn) { return drawn; }));
    }
}

} // namespace
} // namespace vorlix
