#include "engine/platform/sdl/gamepads.h"

#include "engine/core/log.h"

#include <SDL.h>
#include <algorithm>
#include <string>

namespace vorlix {

namespace {

// The key a pad's button holds, SDLK_UNKNOWN for the buttons the game does not use.
Key button_key(Uint8 button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return SDLK_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return SDLK_DOWN;
    case SDL_CONTROLLER_BUTTON_A:
        return SDLK_SPACE;
    case SDL_CONTROLLER_BUTTON_START:
        return SDLK_ESCAPE;
    case SDL_CONTROLLER_BUTTON_B:
        return back_key;
    default:
        return SDLK_UNKNOWN;
    }
}

bool is_pad_event(Uint32 type) {
    return type >= SDL_JOYAXISMOTION && type < SDL_FINGERDOWN;
}

} // namespace

Gamepads::Gamepads() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        report_error(std::string("gamepads are off: ") + SDL_GetError());
        return;
    }
    m_started = true;
}

Gamepads::~Gamepads() {
    for (auto const& pad : m_pads)
        SDL_GameControllerClose(pad.controller);
    if (m_started)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool Gamepads::take(SDL_Event const& event, HeldKeys& keys, std::vector<Event>& out) {
    if (!is_pad_event(event.type))
        return false;
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        open(event.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        close(event.cdevice.which, keys, out);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        Key const key = button_key(event.cbutton.button);
        if (key == SDLK_UNKNOWN || !find(event.cbutton.which))
            break;
        KeyHolder const holder{event.cbutton.which, event.cbutton.button};
        if (event.type == SDL_CONTROLLERBUTTONDOWN)
            keys.hold(key, holder, out);
        else
            keys.let_go(key, holder, out);
        break;
    }
    case SDL_CONTROLLERAXISMOTION: {
        Pad* pad = find(event.caxis.which);
        if (!pad)
            break;
        int const value = event.caxis.value;
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
            // Up is negative on SDL's axes.
            travel(pad->stick_up, -value, SDLK_UP, {pad->id, StickUp}, keys, out);
            travel(pad->stick_down, value, SDLK_DOWN, {pad->id, StickDown}, keys, out);
        } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
            travel(pad->trigger, value, SDLK_SPACE, {pad->id, RightTrigger}, keys, out);
        }
        break;
    }
    default:
        break;
    }
    return true;
}

void Gamepads::open(int device_index) {
    SDL_GameController* controller = SDL_GameControllerOpen(device_index);
    if (!controller) {
        report_error(std::string("cannot use a gamepad: ") + SDL_GetError());
        return;
    }
    SDL_JoystickID const id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    // Opening a pad again only counts one more reference to it.
    if (find(id)) {
        SDL_GameControllerClose(controller);
        return;
    }
    m_pads.push_back({id, controller});
}

void Gamepads::close(SDL_JoystickID id, HeldKeys& keys, std::vector<Event>& out) {
    auto const pad = std::find_if(m_pads.begin(), m_pads.end(), [&](Pad const& p) { return p.id == id; });
    if (pad == m_pads.end())
        return;
    // What the pad held is let go, or the fire would climb on after it left.
    keys.let_go_device(id, out);
    SDL_GameControllerClose(pad->controller);
    m_pads.erase(pad);
}

Gamepads::Pad* Gamepads::find(SDL_JoystickID id) {
    auto const pad = std::find_if(m_pads.begin(), m_pads.end(), [&](Pad const& p) { return p.id == id; });
    return pad == m_pads.end() ? nullptr : &*pad;
}

void Gamepads::travel(bool& held, int value, Key key, KeyHolder holder, HeldKeys& keys,
                      std::vector<Event>& out) {
    bool const now = held ? value > release_point : value > press_point;
    if (now == held)
        return;
    held = now;
    if (now)
        keys.hold(key, holder, out);
    else
        keys.let_go(key, holder, out);
}

} // namespace vorlix
