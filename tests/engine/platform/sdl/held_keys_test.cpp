/*
 * Checks how HeldKeys merges several holders of one key into a single press and a single release.
 * A holder pairs a device with one of its controls; the tests hold and let go keys in a set order,
 * and HeldKeys appends the resulting events to a list that is compared as short words. The tests
 * also cover a control whose binding has changed and a device that goes away while holding keys.
 */
#include "engine/platform/sdl/held_keys.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace vorlix {
namespace {

// Events as short words, "+UP" for a press and "-UP" for a release, to read a table by.
std::string word(Event const& event) {
    std::string const name = event.key == SDLK_UP ? "UP" : event.key == SDLK_SPACE ? "SPACE" : "?";
    return (event.type == EventType::KeyPress ? "+" : "-") + name;
}

constexpr KeyHolder arrow{KeyHolder::keyboard, SDLK_UP};
constexpr KeyHolder w_key{KeyHolder::keyboard, SDLK_w};
// The stick and the D-pad share device 3 but differ in control; the other pad has the D-pad's
// control number on device 4. Both parts must count, or two of these holders would be taken for
// one.
constexpr KeyHolder stick{3, 100};
constexpr KeyHolder dpad{3, 11};
constexpr KeyHolder other_pad{4, 11};

struct Step {
    bool down;
    Key key;
    KeyHolder holder;
};

TEST(HeldKeysTest, a_key_is_pressed_by_its_first_holder_and_released_by_its_last) {
    struct Case {
        char const* name;
        std::vector<Step> steps;
        std::vector<std::string> events;
    };
    // In the overlapping case Up passes from the stick to the D-pad to the second pad without ever
    // being free, so the four steps between the first press and the last release send nothing. The
    // stick's press after that is a first one again.
    Case const cases[] = {
        {"one holder", {{true, SDLK_UP, arrow}, {false, SDLK_UP, arrow}}, {"+UP", "-UP"}},
        {"the arrow let go while W holds on",
         {{true, SDLK_UP, arrow}, {true, SDLK_UP, w_key}, {false, SDLK_UP, arrow}, {false, SDLK_UP, w_key}},
         {"+UP", "-UP"}},
        {"stick, D-pad and a second pad overlapping",
         {{true, SDLK_UP, stick},
          {true, SDLK_UP, dpad},
          {false, SDLK_UP, stick},
          {true, SDLK_UP, other_pad},
          {false, SDLK_UP, dpad},
          {false, SDLK_UP, other_pad},
          {true, SDLK_UP, stick}},
         {"+UP", "-UP", "+UP"}},
        {"a second press of the same holder", {{true, SDLK_UP, arrow}, {true, SDLK_UP, arrow}}, {"+UP"}},
        {"a release nobody held passes as the platform sent it", {{false, SDLK_UP, arrow}}, {"-UP"}},
        {"a stray release while another holds", {{true, SDLK_UP, stick}, {false, SDLK_UP, arrow}}, {"+UP"}},
        {"keys are counted apart",
         {{true, SDLK_UP, dpad}, {true, SDLK_SPACE, dpad}, {false, SDLK_UP, dpad}},
         {"+UP", "+SPACE", "-UP"}},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        HeldKeys keys;
        std::vector<Event> out;
        for (auto const& step : test.steps) {
            if (step.down)
                keys.hold(step.key, step.holder, out);
            else
                keys.let_go(step.key, step.holder, out);
        }
        std::vector<std::string> words;
        for (auto const& event : out)
            words.push_back(word(event));
        EXPECT_EQ(words, test.events);
    }
}

// A control let go releases what it holds, whatever the map binds it to now; holding
// nothing, the key it is bound to, as a platform's release it never saw pressed.
TEST(HeldKeysTest, a_control_lets_go_of_what_it_holds) {
    struct Case {
        char const* name;
        std::optional<Key> held;
        std::optional<Key> bound;
        bool released;
        std::vector<std::string> events;
    };
    Case const cases[] = {
        {"held and bound alike", SDLK_UP, SDLK_UP, true, {"+UP", "-UP"}},
        {"bound to another key since", SDLK_UP, SDLK_SPACE, true, {"+UP", "-UP"}},
        {"unbound since", SDLK_UP, std::nullopt, true, {"+UP", "-UP"}},
        {"never pressed", std::nullopt, SDLK_SPACE, true, {"-SPACE"}},
        {"neither held nor bound", std::nullopt, std::nullopt, false, {}},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        HeldKeys keys;
        std::vector<Event> out;
        // Up is held whatever the case binds the control to, so a differing binding stands for a
        // map changed while the control was down.
        if (test.held)
            keys.hold(*test.held, w_key, out);
        // What is held wins over the binding: with Up held and Space bound, "-UP" comes out.
        // Releasing Space instead would leave Up down with nothing left to release it. The result
        // is false only when there is neither.
        EXPECT_EQ(keys.release(w_key, test.bound, out), test.released);
        std::vector<std::string> words;
        for (auto const& event : out)
            words.push_back(word(event));
        EXPECT_EQ(words, test.events);
        EXPECT_FALSE(keys.is_held(SDLK_UP));
    }
}

// An unplugged pad lets go of what only it held, and of nothing another holder keeps.
TEST(HeldKeysTest, a_device_lets_go_of_everything_at_once) {
    HeldKeys keys;
    std::vector<Event> out;
    keys.hold(SDLK_UP, stick, out);
    keys.hold(SDLK_UP, dpad, out);
    keys.hold(SDLK_SPACE, {3, 0}, out);
    keys.hold(SDLK_SPACE, {KeyHolder::keyboard, SDLK_SPACE}, out);
    // Drops the two presses, so that what follows holds only the events of the device leaving.
    out.clear();
    keys.let_go_device(3, out);
    // Device 3 held Up through two controls, yet one release is sent; Space sends none because the
    // keyboard keeps it.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(word(out[0]), "-UP");
    EXPECT_FALSE(keys.is_held(SDLK_UP));
    EXPECT_TRUE(keys.is_held(SDLK_SPACE));
}

} // namespace
} // namespace vorlix
