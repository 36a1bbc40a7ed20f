#include "app/lent_platform.h"

#include "engine/platform/replay/replay_platform.h"
#include "engine/platform/scripted/scripted_platform.h"

#include <gtest/gtest.h>

namespace vorlix {
namespace {

// One window lent to a session after another: opened once, its mode's changes told to the
// session that has it, and each session ended on its own.
TEST(LentPlatformTest, the_window_opens_once_and_each_session_ends_alone) {
    ScriptedPlatform window;
    std::vector<WindowMode> told;
    {
        LentPlatform first(window);
        first.on_window_mode_changed = [&](WindowMode const& mode) { told.push_back(mode); };
        first.ask_window_mode({.fullscreen = true});
        first.open_window("Vorlix", 1280, 720);
        EXPECT_EQ(window.picture_size(), (Vector2{1280, 720}));
        EXPECT_TRUE(first.take_events().empty());
        first.end_session();
        auto const events = first.take_events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, EventType::CloseRequest);
        EXPECT_TRUE(first.ended_by_owner());
        EXPECT_FALSE(first.window_closed());
    }
    EXPECT_FALSE(window.on_window_mode_changed) << "given back";
    LentPlatform second(window);
    // Asked after the window opened, the mode is the window's own.
    second.ask_window_mode({});
    EXPECT_TRUE(second.window_mode().fullscreen);
    second.open_window("Vorlix", 1280, 720);
    EXPECT_EQ(window.caption(), "Vorlix");
    window.close_after(window.frames_started() + 1);
    bool closed = false;
    for (int i = 0; i < 3 && !closed; ++i)
        for (auto const& event : second.take_events())
            closed = closed || event.type == EventType::CloseRequest;
    EXPECT_TRUE(closed);
    EXPECT_TRUE(second.window_closed());
    EXPECT_FALSE(second.ended_by_owner());
}

// What the window tells of the player turning away and of frames that stood still goes to
// the session that has it, and to none once it is given back.
TEST(LentPlatformTest, the_window_tells_the_session_that_has_it_of_the_player_away) {
    ScriptedPlatform window;
    int away = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> still;
    {
        LentPlatform lent(window);
        lent.on_player_away = [&] { ++away; };
        lent.on_frames_stood_still = [&](std::uint64_t from, std::uint64_t to) {
            still.emplace_back(from, to);
        };
        window.turn_away(0);
        window.stand_still(1, 500);
        lent.take_events();
        lent.take_events();
    }
    EXPECT_EQ(away, 1);
    EXPECT_EQ(still, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{16, 516}}));
    EXPECT_FALSE(window.on_player_away) << "given back";
    EXPECT_FALSE(window.on_frames_stood_still) << "given back";
}

// The options' row switches the open window, whichever session has it; a session's own
// asking for a mode once it is open still changes nothing.
TEST(LentPlatformTest, the_players_fullscreen_switch_reaches_the_open_window) {
    ScriptedPlatform window;
    LentPlatform first(window);
    first.open_window("Vorlix", 1280, 720);
    first.switch_fullscreen(true);
    EXPECT_TRUE(window.window_mode().fullscreen);
    EXPECT_TRUE(first.window_mode().fullscreen);
    first.ask_window_mode({});
    EXPECT_TRUE(window.window_mode().fullscreen);
    first.switch_fullscreen(false);
    EXPECT_FALSE(window.window_mode().fullscreen);
}

Replay five_frames() {
    Replay replay;
    replay.seed = 1;
    for (int i = 0; i < 5; ++i)
        replay.frames.push_back({10, {Event::key_press(SDLK_SPACE)}});
    replay.game_start = 3;
    return replay;
}

// Watching: the frames before the game are neither shown nor waited for; the first shown
// frame shows the picture whole; the last picture lingers; a watcher's key leaves.
TEST(LentPlatformTest, a_watched_game_is_shown_from_its_start_lingers_and_can_be_left) {
    auto inner = std::make_unique<ScriptedPlatform>();
    ScriptedPlatform& window = *inner;
    ReplayPlatform platform(std::move(inner), five_frames(), true);
    platform.show_from(3);
    platform.linger_ms = 32;
    int shown_at = -1;
    platform.on_shown = [&] { shown_at = platform.frames_played(); };
    platform.open_window("Vorlix", 1280, 720);
    Rect const corner{0, 0, 10, 10};
    std::vector<int> presents;
    std::vector<std::uint64_t> clock;
    int frames = 0;
    for (;; ++frames) {
        auto const events = platform.take_events();
        if (!events.empty() && events.back().type == EventType::CloseRequest)
            break;
        platform.present(std::span(&corner, 1));
        presents.push_back(window.present_count());
        clock.push_back(platform.ticks_ms());
        if (frames == 3) {
            EXPECT_EQ(window.last_presented(), (std::vector<Rect>{{0, 0, 1280, 720}}));
        }
    }
    EXPECT_EQ(shown_at, 4);
    EXPECT_EQ(presents, (std::vector<int>{0, 0, 0, 1, 2, 3, 4}));
    EXPECT_EQ(frames, 7) << "five frames, then two still ones";
    ASSERT_EQ(clock.size(), 7u);
    EXPECT_LT(clock[3], clock[4]);
    EXPECT_EQ(clock[5], clock[4]) << "no time passes on the still frames: the game does not play on";
    EXPECT_EQ(clock[6], clock[4]);
    EXPECT_FALSE(platform.left());
    EXPECT_FALSE(platform.window_closed());

    auto again = std::make_unique<ScriptedPlatform>();
    again->queue_event(1, Event::key_press(SDLK_ESCAPE));
    ReplayPlatform left(std::move(again), five_frames(), false);
    left.leave_on = [](Event const& event) {
        return event.type == EventType::KeyPress && event.key == SDLK_ESCAPE;
    };
    left.open_window("Vorlix", 1280, 720);
    EXPECT_EQ(left.take_events().size(), 1u);
    auto const ended = left.take_events();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].type, EventType::CloseRequest);
    EXPECT_TRUE(left.left());
}

} // namespace
} // namespace vorlix
