#include "game/controls.h"

namespace vorlix {

InputMap default_controls() {
    return InputMap({
        {Control::key(SDLK_UP), SDLK_UP},
        {Control::key(SDLK_w), SDLK_UP},
        {Control::pad_axis(SDL_CONTROLLER_AXIS_LEFTY, -1), SDLK_UP},
        {Control::pad_button(SDL_CONTROLLER_BUTTON_DPAD_UP), SDLK_UP},
        {Control::touch(TouchZone::RightUpper), SDLK_UP},

        {Control::key(SDLK_DOWN), SDLK_DOWN},
        {Control::key(SDLK_s), SDLK_DOWN},
        {Control::pad_axis(SDL_CONTROLLER_AXIS_LEFTY, 1), SDLK_DOWN},
        {Control::pad_button(SDL_CONTROLLER_BUTTON_DPAD_DOWN), SDLK_DOWN},
        {Control::touch(TouchZone::RightLower), SDLK_DOWN},

        {Control::key(SDLK_SPACE), SDLK_SPACE},
        {Control::pad_button(SDL_CONTROLLER_BUTTON_A), SDLK_SPACE},
        {Control::pad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1), SDLK_SPACE},

        {Control::key(SDLK_ESCAPE), SDLK_ESCAPE},
        {Control::pad_button(SDL_CONTROLLER_BUTTON_START), SDLK_ESCAPE},

        {Control::pad_button(SDL_CONTROLLER_BUTTON_B), back_key},
    });
}

} // namespace vorlix
