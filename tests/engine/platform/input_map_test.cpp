#include "engine/platform/input_map.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>
#include <optional>

namespace vorlix {
namespace {

// A control is known by its kind, its number and, for an axis, its half: a key, a button
// and an axis of the same number are three controls.
TEST(InputMapTest, a_control_holds_the_key_of_its_first_binding) {
    InputMap const map({
        {Control::key(SDLK_a), SDLK_LEFT},
        {Control::key(SDLK_a), SDLK_RIGHT},
        {Control::key(SDLK_q), SDLK_LEFT},
        {Control::pad_button(SDL_CONTROLLER_BUTTON_X), SDLK_RETURN},
        {Control::pad_axis(SDL_CONTROLLER_AXIS_LEFTX, -1), SDLK_LEFT},
        {Control::pad_axis(SDL_CONTROLLER_AXIS_LEFTX, 1), SDLK_RIGHT},
    });
    struct Case {
        char const* name;
        Control control;
        std::optional<Key> key;
    };
    Case const cases[] = {
        {"a key", Control::key(SDLK_a), SDLK_LEFT},
        {"a second key for the same", Control::key(SDLK_q), SDLK_LEFT},
        {"an unbound key", Control::key(SDLK_LEFT), std::nullopt},
        {"a button", Control::pad_button(SDL_CONTROLLER_BUTTON_X), SDLK_RETURN},
        {"a key of the button's number", Control::key(SDL_CONTROLLER_BUTTON_X), std::nullopt},
        {"an unbound button", Control::pad_button(SDL_CONTROLLER_BUTTON_Y), std::nullopt},
        {"an axis's negative half", Control::pad_axis(SDL_CONTROLLER_AXIS_LEFTX, -1), SDLK_LEFT},
        {"its positive half", Control::pad_axis(SDL_CONTROLLER_AXIS_LEFTX, 1), SDLK_RIGHT},
        {"any push counts as a half", Control::pad_axis(SDL_CONTROLLER_AXIS_LEFTX, 20'000), SDLK_RIGHT},
        {"another axis", Control::pad_axis(SDL_CONTROLLER_AXIS_LEFTY, 1), std::nullopt},
        {"a button of the axis's number", Control::pad_button(SDL_CONTROLLER_BUTTON_A), std::nullopt},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(map.key_for(test.control), test.key);
    }
    EXPECT_EQ(InputMap().key_for(Control::key(SDLK_a)), std::nullopt) << "an empty map binds nothing";
}

// Waiting for a control to bind, keys come as they are and each pad button as a key of its
// own, which names it back and is no key a keyboard sends.
TEST(InputMapTest, the_capturing_table_names_each_control_itself) {
    InputMap const map = InputMap::capturing();
    EXPECT_EQ(map.key_for(Control::key(SDLK_w)), std::nullopt);
    EXPECT_EQ(map.key_for(Control::pad_axis(SDL_CONTROLLER_AXIS_LEFTY, 1)), std::nullopt);
    for (int i = 0; i < SDL_CONTROLLER_BUTTON_MAX; ++i) {
        auto const button = static_cast<SDL_GameControllerButton>(i);
        SCOPED_TRACE(i);
        auto const key = map.key_for(Control::pad_button(button));
        ASSERT_TRUE(key);
        EXPECT_EQ(pad_button_of_key(*key), button);
        EXPECT_EQ(SDL_GetScancodeFromKey(*key), SDL_SCANCODE_UNKNOWN) << "no keyboard's key";
    }
    for (Key const key : std::initializer_list<Key>{SDLK_w, SDLK_UP, SDLK_ESCAPE, SDLK_AC_BACK, SDLK_UNKNOWN,
                                                    SDLK_SCANCODE_MASK | 511})
        EXPECT_EQ(pad_button_of_key(key), std::nullopt) << key;
}

} // namespace
} // namespace vorlix
