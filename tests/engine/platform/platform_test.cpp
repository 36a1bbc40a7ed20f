#include "engine/platform/platform.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vorlix {
namespace {

// The events of one frame, and what is down after them with taps counted and without.
struct FrameCase {
    char const* name;
    std::vector<Event> events;
    bool space;
    bool left;
    bool space_without_taps;
    bool left_without_taps;
};

// Frames played in order on one state: a press released in its own frame counts as held
// for that frame only; a press held across frames reads exactly as it always did.
TEST(InputStateTest, a_press_released_in_its_frame_counts_for_that_frame) {
    auto const press = [](MouseButton button) { return Event::mouse_press(button, 640, 360); };
    auto const release = [](MouseButton button) { return Event::mouse_release(button, 640, 360); };
    std::vector<FrameCase> const frames{
        {"a tap of each",
         {Event::key_press(SDLK_SPACE), Event::key_release(SDLK_SPACE), press(MouseButton::Left),
          release(MouseButton::Left)},
         true,
         true,
         false,
         false},
        {"the frame after a tap", {}, false, false, false, false},
        {"held presses", {Event::key_press(SDLK_SPACE), press(MouseButton::Left)}, true, true, true, true},
        {"still held", {}, true, true, true, true},
        {"let go", {Event::key_release(SDLK_SPACE), release(MouseButton::Left)}, false, false, false, false},
        {"taps of other keys and buttons",
         {Event::key_press(SDLK_UP), Event::key_release(SDLK_UP), press(MouseButton::Right),
          release(MouseButton::Right)},
         false,
         false,
         false,
         false},
        {"pressed, let go and pressed again",
         {Event::key_press(SDLK_SPACE), Event::key_release(SDLK_SPACE), Event::key_press(SDLK_SPACE)},
         true,
         false,
         true,
         false},
        {"a release, then a tap",
         {Event::key_release(SDLK_SPACE), Event::key_press(SDLK_SPACE), Event::key_release(SDLK_SPACE)},
         true,
         false,
         false,
         false},
    };
    for (bool const taps : {true, false}) {
        InputState state;
        state.set_taps_count(taps);
        for (auto const& frame : frames) {
            SCOPED_TRACE(std::string(frame.name) + (taps ? "" : ", taps not counted"));
            state.begin_frame();
            for (auto const& event : frame.events)
                state.apply(event);
            EXPECT_EQ(state.is_key_down(SDLK_SPACE), taps ? frame.space : frame.space_without_taps);
            EXPECT_EQ(state.is_button_down(MouseButton::Left), taps ? frame.left : frame.left_without_taps);
        }
    }
}

} // namespace
} // namespace vorlix
