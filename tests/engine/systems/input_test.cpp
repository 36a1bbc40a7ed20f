/*
 * Checks what the input system reports after each batch of events. A test queues events on the
 * platform under a frame number, process() runs the event system once per frame, and the input
 * system is then asked for keys, buttons and the pointer position.
 */
#include "support/game_fixture.h"

namespace vorlix {
namespace {

using testing::GameFixture;

class InputTest : public GameFixture {
protected:
    InputSystem& input() { return *the_game().input; }
    void process() { the_game().event->process_events(); }
};

TEST_F(InputTest, answers_follow_the_events_of_the_frame) {
    platform().queue_event(0, Event::key_press(SDLK_UP));
    platform().queue_event(0, Event::mouse_press(MouseButton::Left, 40, 50));
    platform().queue_event(1, Event::key_release(SDLK_UP));
    platform().queue_event(1, Event::key_press(SDLK_SPACE));
    // Frame 1 has no mouse button event, so its position {300, 200} comes from this motion alone;
    // frame 2 has no motion and takes {310, 210} from its button events.
    platform().move_pointer(1, 300, 200);
    platform().queue_event(2, Event::mouse_release(MouseButton::Left, 310, 210));
    platform().queue_event(2, Event::mouse_press(MouseButton::Right, 310, 210));

    struct Expect {
        bool up, space, left, right;
        Vector2 mouse;
    };
    // State carries over between rows: the left button gets no event in frame 1, so row 1 still
    // expects it down.
    std::vector<Expect> const frames{
        {true, false, true, false, {40, 50}},
        {false, true, true, false, {300, 200}},
        {false, true, false, true, {310, 210}},
    };
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        process();
        EXPECT_EQ(input().is_key_down(SDLK_UP), frames[i].up);
        EXPECT_EQ(input().is_key_down(SDLK_SPACE), frames[i].space);
        EXPECT_EQ(input().is_mouse_left_click_down(), frames[i].left);
        EXPECT_EQ(input().is_mouse_right_click_down(), frames[i].right);
        EXPECT_EQ(input().get_mouse_position(), frames[i].mouse);
    }
}

TEST_F(InputTest, the_middle_button_is_not_the_right_one) {
    platform().queue_event(0, Event::mouse_press(MouseButton::Middle, 0, 0));
    process();
    EXPECT_FALSE(input().is_mouse_right_click_down());
    EXPECT_FALSE(input().is_mouse_left_click_down());
}

} // namespace
} // namespace vorlix
