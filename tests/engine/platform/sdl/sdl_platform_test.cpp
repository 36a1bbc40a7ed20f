/*
 * Runs SdlPlatform on the SDL library itself: opening the window, turning SDL events into engine
 * events, applying an input map, fitting the screen, the clock, and the refusal to start without a
 * display. The event tests push into SDL's queue and read back through take_events, which also
 * updates the state behind input(). They first drain what opening the window queued, so that the
 * counts match what was pushed. The last two tests change process-wide state: the environment and,
 * in one, the standard error descriptor.
 */
#include "engine/platform/sdl/sdl_platform.h"

#include "engine/core/contract.h"
#include "engine/platform/sdl/letterbox.h"
#include "game/controls.h"
#include "support/scoped_env.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vorlix {
namespace {

using testing::ScopedEnv;

// A failed assertion leaves this helper alone, and the calling test carries on. SDL copies the
// event into its queue, so the parameter need not outlive the call.
void push(SDL_Event event) {
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

SDL_Event key(Uint32 type, SDL_Keycode code, Uint8 repeat = 0) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = code;
    event.key.repeat = repeat;
    return event;
}

SDL_Event button(Uint32 type, Uint8 which, int x, int y) {
    SDL_Event event{};
    event.type = type;
    event.button.button = which;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// The real platform under SDL's dummy video driver: the window and the event mapping.
TEST(SdlPlatformTest, opens_the_window_and_maps_sdl_events_to_engine_events) {
    SdlPlatform platform;
    EXPECT_EQ(platform.picture_size(), Vector2(0, 0));
    platform.open_window("Vorlix", 1280, 720);
    EXPECT_EQ(platform.picture_size(), Vector2(1280, 720));
    EXPECT_EQ(platform.screen().width(), 1280);
    platform.take_events(); // whatever the window's opening queued

    push(key(SDL_KEYDOWN, SDLK_UP));
    push(key(SDL_KEYDOWN, SDLK_UP, 1)); // a held key's repeat is not a new press
    push(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 12, 34));
    push(key(SDL_KEYUP, SDLK_DOWN));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);

    // Five events went in and four come out, since the repeat is dropped. The rest keep their
    // order, which the indices below depend on.
    auto const events = platform.take_events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].type, EventType::KeyPress);
    EXPECT_EQ(events[0].key, SDLK_UP);
    EXPECT_EQ(events[1].type, EventType::MouseButtonPress);
    EXPECT_EQ(events[1].button, MouseButton::Left);
    // Pointer positions come in the game's own pixels, whatever the window's size.
    Vector2 const pointer = platform.letterbox().to_picture(12, 34);
    EXPECT_EQ(events[1].x, static_cast<int>(pointer.x));
    EXPECT_EQ(events[1].y, static_cast<int>(pointer.y));
    EXPECT_EQ(events[2].type, EventType::KeyRelease);
    EXPECT_EQ(events[3].type, EventType::CloseRequest);

    // No release was pushed for Up or the left button, so both still count as held after the
    // events have been taken.
    EXPECT_TRUE(platform.input().is_key_down(SDLK_UP));
    EXPECT_TRUE(platform.input().is_button_down(MouseButton::Left));
    EXPECT_EQ(platform.input().mouse_position(), pointer);
    EXPECT_TRUE(platform.take_events().empty());
}

// With the game's controls W and S stand for Up and Down: the game, its replays and the
// fuzzer only ever see the arrows. Other keys pass as they are.
TEST(SdlPlatformTest, w_and_s_come_out_as_up_and_down) {
    SdlPlatform platform;
    platform.set_input_map(default_controls());
    platform.open_window("Vorlix", 1280, 720);
    platform.take_events();
    struct Case {
        SDL_Keycode pressed;
        Key seen;
    };
    for (Case const test : {Case{SDLK_w, SDLK_UP}, Case{SDLK_s, SDLK_DOWN}, Case{SDLK_UP, SDLK_UP},
                            Case{SDLK_m, SDLK_m}, Case{SDLK_z, SDLK_z}}) {
        SCOPED_TRACE(SDL_GetKeyName(test.pressed));
        push(key(SDL_KEYDOWN, test.pressed));
        auto events = platform.take_events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, EventType::KeyPress);
        EXPECT_EQ(events[0].key, test.seen);
        EXPECT_TRUE(platform.input().is_key_down(test.seen));
        // Let go before the next case: W and the real Up both come out as SDLK_UP, and a key still
        // held would carry over from one case to another.
        push(key(SDL_KEYUP, test.pressed));
        events = platform.take_events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, EventType::KeyRelease);
        EXPECT_EQ(events[0].key, test.seen);
        EXPECT_FALSE(platform.input().is_key_down(test.seen));
    }
}

// Without a map every key passes as it is; a map makes a key stand for another, and a map
// given while a key is held leaves that key to let go of what it held.
TEST(SdlPlatformTest, the_input_map_decides_what_a_key_stands_for) {
    SdlPlatform platform;
    platform.open_window("Vorlix", 1280, 720);
    platform.take_events();
    struct Step {
        char const* name;
        std::function<void()> act;
        std::vector<std::pair<EventType, Key>> events;
    };
    auto const press = EventType::KeyPress;
    auto const release = EventType::KeyRelease;
    // The steps share one platform and depend on their order. W goes down as Up, the map then
    // binds it to Space, and its release still comes out as Up; otherwise Up would stay held. The
    // new binding takes effect at the next press. Changing the map produces no event of its own,
    // hence the empty lists.
    Step const steps[] = {
        {"W alone", [] { push(key(SDL_KEYDOWN, SDLK_w)); }, {{press, SDLK_w}}},
        {"W let go", [] { push(key(SDL_KEYUP, SDLK_w)); }, {{release, SDLK_w}}},
        {"W bound to Up",
         [&] {
             platform.set_input_map(InputMap({{Control::key(SDLK_w), SDLK_UP}}));
         },
         {}},
        {"W", [] { push(key(SDL_KEYDOWN, SDLK_w)); }, {{press, SDLK_UP}}},
        {"W bound to Space while held",
         [&] {
             platform.set_input_map(InputMap({{Control::key(SDLK_w), SDLK_SPACE}}));
         },
         {}},
        {"W let go", [] { push(key(SDL_KEYUP, SDLK_w)); }, {{release, SDLK_UP}}},
        {"W again", [] { push(key(SDL_KEYDOWN, SDLK_w)); }, {{press, SDLK_SPACE}}},
        {"W let go again", [] { push(key(SDL_KEYUP, SDLK_w)); }, {{release, SDLK_SPACE}}},
        {"S, unbound", [] { push(key(SDL_KEYDOWN, SDLK_s)); }, {{press, SDLK_s}}},
    };
    for (auto const& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        std::vector<std::pair<EventType, Key>> seen;
        for (auto const& event : platform.take_events())
            seen.emplace_back(event.type, event.key);
        EXPECT_EQ(seen, step.events);
    }
}

// SDL's invisible driver has a 1024x768 display: too small for 1280x720 and a title bar.
TEST(SdlPlatformTest, a_window_too_large_for_the_screen_opens_scaled_down_to_fit) {
    SdlPlatform platform;
    platform.open_window("Vorlix", 1280, 720);
    SDL_Rect usable{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    // There is something to test just where the full size does not fit. On a display 1024 wide the
    // scale can be at most 1024 / 1280 = 0.8, which makes a view of 1024x576.
    if (usable.w >= 1280 && usable.h >= 720 + SdlPlatform::title_bar_allowance)
        GTEST_SKIP() << "the display is large enough";
    Rect const view = platform.letterbox().view();
    EXPECT_LE(view.w, usable.w);
    EXPECT_LE(view.h, usable.h - SdlPlatform::title_bar_allowance);
    // Whole pixels bend the ratio a little: 1024 / 577 is 1.7747 against 1.7778, well within 0.01.
    EXPECT_NEAR(static_cast<double>(view.w) / view.h, 1280.0 / 720.0, 0.01);
    // The game keeps its own size.
    EXPECT_EQ(platform.picture_size(), Vector2(1280, 720));
    EXPECT_EQ(platform.screen().width(), 1280);
    EXPECT_EQ(platform.screen().height(), 720);
}

TEST(SdlPlatformTest, the_clock_moves_forward_across_a_delay) {
    SdlPlatform platform;
    auto const before = platform.ticks_ms();
    platform.delay_ms(5);
    EXPECT_GE(platform.ticks_ms(), before + 5);
}

TEST(SdlPlatformTest, without_a_display_it_says_so_instead_of_running_unseen) {
    ScopedEnv const driver("SDL_VIDEODRIVER");
    ScopedEnv const x11("DISPLAY");
    ScopedEnv const wayland("WAYLAND_DISPLAY");
    // SDL_VIDEODRIVER has to go as well: with the dummy driver chosen, SDL starts without any
    // display and there would be nothing to refuse.
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    try {
        SdlPlatform platform;
        // FAIL returns from the test rather than throwing, so the handler below does not see it.
        FAIL() << "a platform without a display was made";
    } catch (FatalError const& error) {
        EXPECT_NE(std::string(error.what()).find("No display found"), std::string::npos) << error.what();
    }
}

TEST(SdlPlatformTest, with_nothing_to_connect_to_only_our_message_is_told) {
    ScopedEnv const driver("SDL_VIDEODRIVER");
    ScopedEnv const x11("DISPLAY");
    ScopedEnv const wayland("WAYLAND_DISPLAY");
    // With WAYLAND_DISPLAY unset, a Wayland client still tries a default socket in
    // XDG_RUNTIME_DIR, so this variable is removed too.
    ScopedEnv const runtime("XDG_RUNTIME_DIR");
    for (char const* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
        unsetenv(name);
    // SDL writes its complaints to the standard error stream itself: watch that stream.
    std::fflush(stderr);
    char path[] = "/tmp/vorlix-stderr-XXXXXX";
    int const capture = mkstemp(path);
    ASSERT_GE(capture, 0);
    // Swapping descriptor 2 itself catches text that C libraries write, which redirecting
    // std::cerr would miss. The saved copy is what puts the real stream back.
    int const saved = dup(2);
    dup2(capture, 2);
    // Stays empty if nothing is thrown, so the search for the text at the end fails in that case
    // too.
    std::string message;
    try {
        SdlPlatform platform;
    } catch (FatalError const& error) {
        message = error.what();
    }
    // Flushed while descriptor 2 still points at the file, or buffered text would land in the real
    // stream and be missed.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    // Opening the file by its path gives a fresh read position at the start, while that of capture
    // stands after what was written.
    std::ifstream written(path);
    std::string const printed((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    close(capture);
    unlink(path);
    EXPECT_NE(message.find("No display found"), std::string::npos) << message;
    EXPECT_EQ(printed, "");
}

} // namespace
} // namespace vorlix
