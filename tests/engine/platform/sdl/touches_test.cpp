/*
 * Checks how fingers on the picture become key and mouse events. touch_zone_at is tested on points
 * around the borders of its zones. play then feeds a script of touches through one Touches and one
 * HeldKeys and turns the collected events into short words, which are compared as a whole list, so
 * a missing, extra or misplaced event fails.
 */
#include "engine/platform/sdl/touches.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vorlix {
namespace {

constexpr Vector2 picture{1280, 720};

// Events as short words to read a table by: "+UP", "-DOWN", "press 100,200", "move 5,6".
std::string word(Event const& event) {
    // Just Up and Down have names, as the keys that steering binds; another key shows up as "?"
    // and fails the comparison.
    std::string const key = event.key == SDLK_UP ? "UP" : event.key == SDLK_DOWN ? "DOWN" : "?";
    std::string const at = std::to_string(event.x) + "," + std::to_string(event.y);
    switch (event.type) {
    case EventType::KeyPress:
        return "+" + key;
    case EventType::KeyRelease:
        return "-" + key;
    case EventType::MouseButtonPress:
        return "press " + at;
    case EventType::MouseButtonRelease:
        return "release " + at;
    case EventType::MouseMotion:
        return "move " + at;
    default:
        return "?";
    }
}

InputMap const steering({{Control::touch(TouchZone::LeftUpper), SDLK_UP},
                         {Control::touch(TouchZone::LeftLower), SDLK_DOWN}});

// The strip is the left fifth, with the black bar left of the picture; the fire's column and
// the right edge are the mouse's.
TEST(TouchZonesTest, the_left_strip_is_split_at_the_middle_and_the_rest_is_no_zone) {
    struct Case {
        Vector2 point;
        std::optional<TouchZone> zone;
    };
    // The borders are 1280 / 5 = 256 and 720 / 2 = 360: column 255 is in the strip and 256 is not,
    // row 359 is upper and row 360 lower. Left of the picture, -40 still counts, but rows -1 and
    // 720 give no zone.
    for (auto const& test : {Case{{0, 0}, TouchZone::LeftUpper}, Case{{255, 359}, TouchZone::LeftUpper},
                             Case{{100, 360}, TouchZone::LeftLower}, Case{{0, 719}, TouchZone::LeftLower},
                             Case{{-40, 100}, TouchZone::LeftUpper}, Case{{256, 100}, std::nullopt},
                             Case{{1100, 100}, std::nullopt}, Case{{1279, 600}, std::nullopt},
                             Case{{100, 720}, std::nullopt}, Case{{100, -1}, std::nullopt}}) {
        SCOPED_TRACE(std::to_string(test.point.x) + "," + std::to_string(test.point.y));
        EXPECT_EQ(touch_zone_at(test.point, picture), test.zone);
    }
}

struct Touch {
    enum { Down, Motion, Up } what;
    std::int64_t finger;
    Vector2 point;
};

std::vector<std::string> play(std::vector<Touch> const& touches, InputMap const& map = steering) {
    // Fresh state for each call keeps the cases apart. up takes neither picture nor map, so what a
    // finger lets go of has to follow from what it took hold of earlier.
    Touches fingers;
    HeldKeys keys;
    std::vector<Event> out;
    for (auto const& touch : touches) {
        if (touch.what == Touch::Down)
            fingers.down(touch.finger, touch.point, picture, map, keys, out);
        else if (touch.what == Touch::Motion)
            fingers.motion(touch.finger, touch.point, picture, map, keys, out);
        else
            fingers.up(touch.finger, touch.point, keys, out);
    }
    std::vector<std::string> words;
    for (auto const& event : out)
        words.push_back(word(event));
    return words;
}

TEST(TouchesTest, a_finger_in_a_zone_holds_its_key_and_any_other_is_the_mouse) {
    struct Case {
        char const* name;
        std::vector<Touch> touches;
        std::vector<std::string> events;
        InputMap map = steering;
    };
    // In the slide, row 340 is still in the upper half and adds nothing; 400 lets go of Up before
    // pressing Down; at 900 Down is let go, and the finger does not turn into the mouse, so
    // lifting it is silent. A tap moves the pointer before pressing, with 300.6 cut to 300, and
    // releases where the finger was lifted.
    Case const cases[] = {
        {"held above the middle", {{Touch::Down, 1, {100, 100}}, {Touch::Up, 1, {100, 100}}}, {"+UP", "-UP"}},
        {"slid down past the middle, then out of the strip",
         {{Touch::Down, 1, {100, 300}},
          {Touch::Motion, 1, {100, 340}},
          {Touch::Motion, 1, {100, 400}},
          {Touch::Motion, 1, {900, 500}},
          {Touch::Up, 1, {900, 500}}},
         {"+UP", "-UP", "+DOWN", "-DOWN"}},
        {"a tap on the field clicks where it is",
         {{Touch::Down, 7, {300.6, 200.2}}, {Touch::Up, 7, {301, 202}}},
         {"move 300,200", "press 300,200", "release 301,202"}},
        {"steering with one finger and tapping with another",
         {{Touch::Down, 1, {100, 600}},
          {Touch::Down, 2, {1100, 300}},
          {Touch::Motion, 2, {1110, 300}},
          {Touch::Up, 2, {1110, 300}},
          {Touch::Up, 1, {100, 600}}},
         {"+DOWN", "move 1100,300", "press 1100,300", "move 1110,300", "release 1110,300", "-DOWN"}},
        {"a second finger off the zones while one is the mouse does nothing",
         {{Touch::Down, 1, {1000, 100}},
          {Touch::Down, 2, {500, 100}},
          {Touch::Up, 2, {500, 100}},
          {Touch::Up, 1, {1000, 100}}},
         {"move 1000,100", "press 1000,100", "release 1000,100"}},
        {"two fingers in the upper half: Up is let go with the last",
         {{Touch::Down, 1, {60, 100}},
          {Touch::Down, 2, {200, 200}},
          {Touch::Up, 1, {60, 100}},
          {Touch::Up, 2, {200, 200}}},
         {"+UP", "-UP"}},
        {"zones the map leaves alone are the mouse",
         {{Touch::Down, 1, {100, 100}}, {Touch::Up, 1, {100, 100}}},
         {"move 100,100", "press 100,100", "release 100,100"},
         InputMap()},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(play(test.touches, test.map), test.events);
    }
}

} // namespace
} // namespace vorlix
