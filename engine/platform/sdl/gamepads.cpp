#include "engine/platform/sdl/gamepads.h"

#include "engine/core/log.h"

#include <SDL.h>
#include <algorithm>
#include <string>

namespace vorlix {

namespace {

// Who holds a key for a pad's control: the pad, and the button's SDL number, or for an
// axis's half a number past every button's.
KeyHolder button_holder(SDL_JoystickID pad, int button) {
    return {pad, button};
}
KeyHolder axis_holder(SDL_JoystickID pad, int axis, int direction) {
    return {pad, SDL_CONTROLLER_BUTTON_MAX + 2 * axis + (direction > 0 ? 1 : 0)};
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

bool Gamepads::take(SDL_Event const& event, InputMap const& map, HeldKeys& keys, std::vector<Event>& out) {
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
        if (!find(event.cbutton.which))
            break;
        auto const bound =
            map.key_for(Control::pad_button(static_cast<SDL_GameControllerButton>(event.cbutton.button)));
        KeyHolder const holder = button_holder(event.cbutton.which, event.cbutton.button);
        if (event.type == SDL_CONTROLLERBUTTONUP)
            keys.release(holder, bound, out);
        else if (bound)
            keys.hold(*bound, holder, out);
        break;
    }
    case SDL_CONTROLLERAXISMOTION: {
        Pad* pad = find(event.caxis.which);
        if (!pad)
            break;
        if (event.caxis.axis >= SDL_CONTROLLER_AXIS_MAX)
            break;
        auto const axis = static_cast<SDL_GameControllerAxis>(event.caxis.axis);
        int const value = event.caxis.value;
        // Up is negative on SDL's axes.
        travel(*pad, axis, -1, -value, map, keys, out);
        travel(*pad, axis, 1, value, map, keys, out);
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

void Gamepads::travel(Pad& pad, SDL_GameControllerAxis axis, int direction, int value, InputMap const& map,
                      HeldKeys& keys, std::vector<Event>& out) {
    bool& held = pad.halves[static_cast<std::size_t>(2 * axis + (direction > 0 ? 1 : 0))];
    bool const now = held ? value > release_point : value > press_point;
    if (now == held)
        return;
    KeyHolder const holder = axis_holder(pad.id, axis, direction);
    auto const bound = map.key_for(Control::pad_axis(axis, direction));
    if (now) {
        // An unbound half is followed all the same, so that binding it later starts clean.
        held = true;
        if (bound)
            keys.hold(*bound, holder, out);
        return;
    }
    held = false;
    keys.release(holder, std::nullopt, out);
}

} // namespace vorlix
