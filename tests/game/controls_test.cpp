#include "game/controls.h"

#include <gtest/gtest.h>
#include <optional>

namespace vorlix {
namespace {

using C = Control;

// Every control the game binds by default, and some it leaves alone.
TEST(ControlsTest, the_default_controls_hold_the_keys_the_rules_read) {
    struct Case {
        char const* name;
        Control control;
        std::optional<Key> key;
    };
    Case const cases[] = {
        {"Up arrow", C::key(SDLK_UP), SDLK_UP},
        {"W", C::key(SDLK_w), SDLK_UP},
        {"stick up", C::pad_axis(SDL_CONTROLLER_AXIS_LEFTY, -1), SDLK_UP},
        {"D-pad up", C::pad_button(SDL_CONTROLLER_BUTTON_DPAD_UP), SDLK_UP},
        {"Down arrow", C::key(SDLK_DOWN), SDLK_DOWN},
        {"S", C::key(SDLK_s), SDLK_DOWN},
        {"stick down", C::pad_axis(SDL_CONTROLLER_AXIS_LEFTY, 1), SDLK_DOWN},
        {"D-pad down", C::pad_button(SDL_CONTROLLER_BUTTON_DPAD_DOWN), SDLK_DOWN},
        {"Space", C::key(SDLK_SPACE), SDLK_SPACE},
        {"A", C::pad_button(SDL_CONTROLLER_BUTTON_A), SDLK_SPACE},
        {"right trigger", C::pad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1), SDLK_SPACE},
        {"Escape", C::key(SDLK_ESCAPE), SDLK_ESCAPE},
        {"Start", C::pad_button(SDL_CONTROLLER_BUTTON_START), SDLK_ESCAPE},
        {"B", C::pad_button(SDL_CONTROLLER_BUTTON_B), back_key},
        // The menus' controls.
        {"X", C::pad_button(SDL_CONTROLLER_BUTTON_X), SDLK_RETURN},
        {"D-pad left", C::pad_button(SDL_CONTROLLER_BUTTON_DPAD_LEFT), SDLK_LEFT},
        {"stick right", C::pad_axis(SDL_CONTROLLER_AXIS_LEFTX, 1), SDLK_RIGHT},
        // M (mute), F11 and the rest go to the game as they come; these pad controls send
        // nothing.
        {"M", C::key(SDLK_m), std::nullopt},
        {"Z", C::key(SDLK_z), std::nullopt},
        {"Y", C::pad_button(SDL_CONTROLLER_BUTTON_Y), std::nullopt},
        {"left trigger", C::pad_axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1), std::nullopt},
    };
    InputMap const map = default_controls();
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(map.key_for(test.control), test.key);
    }
}

} // namespace
} // namespace vorlix
