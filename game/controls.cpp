#include "game/controls.h"

namespace vorlix {

InputMap default_controls() {
    return InputMap({
        {Control::key(SDLK_UP), SDLK_UP},
        {Control::key(SDLK_w), SDLK_UP},
        {Control::pad_axis(SDL_CONTROLLER_AXIS_LEFTY, -1), SDLK_UP},
        {Control::pad_button(SDL_CONTROLLER_BUTTON_DPAD_UP), SDLK_UP},

        {Control::key(SDLK_DOWN), SDLK_DOWN},
        {Control::key(SDLK_s), SDLK_DOWN},
        {Control::pad_axis(SDL_CONTROLLER_AXIS_LEFTY, 1), SDLK_DOWN},
        {Control::pad_button(SDL_CONTROLLER_BUTTON_DPAD_DOWN), SDLK_DOWN},

        {Control::key(SDLK_SPACE), SDLK_SPACE},
        {Control::pad_button(SDL_CONTROLLER_BUTTON_A), SDLK_SPACE},
        {Control::pad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1), SDLK_SPACE},

        {Control::key(SDLK_ESCAPE), SDLK_ESCAPE},
        {Control::pad_button(SDL_CONTROLLER_BUTTON_START), SDLK_ESCAPE},

        {Control::pad_button(SDL_CONTROLLER_BUTTON_B), back_key},

        // The menus' own, which the rules never read: the pad's X is Enter, and its D-pad and
        // stick sideways are Left and Right, which change a setting.
        {Control::pad_button(SDL_CONTROLLER_BUTTON_X), SDLK_RETURN},
        {Control::pad_button(SDL_CONTROLLER_BUTTON_DPAD_LEFT), SDLK_LEFT},
        {Control::pad_axis(SDL_CONTROLLER_AXIS_LEFTX, -1), SDLK_LEFT},
        {Control::pad_button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), SDLK_RIGHT},
        {Control::pad_axis(SDL_CONTROLLER_AXIS_LEFTX, 1), SDLK_RIGHT},
    });
}

} // namespace vorlix
