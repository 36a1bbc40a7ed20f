/*
 * Follows the connected pads and turns their buttons and axis halves into holds on shared
 * HeldKeys, which decide what key events go out. The pads' events enter through take: device
 * events open or close a pad, button events go straight to the held keys, and axis moves go
 * through travel, which remembers for each half whether it is pushed. The input map is asked at
 * each event, so a binding may change while a control is down. Apart from that, a table lookup
 * names buttons for display.
 */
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
// Each half gets its own number, so that both ends of a stick can hold different keys: axis 1
// gives SDL_CONTROLLER_BUTTON_MAX + 2 towards the negative end and + 3 towards the positive one.
KeyHolder axis_holder(SDL_JoystickID pad, int axis, int direction) {
    return {pad, SDL_CONTROLLER_BUTTON_MAX + 2 * axis + (direction > 0 ? 1 : 0)};
}

// Relies on the order of SDL's event numbers: the joystick and game controller events lie
// together, just before the touch events.
bool is_pad_event(Uint32 type) {
    return type >= SDL_JOYAXISMOTION && type < SDL_FINGERDOWN;
}

enum class Maker { Other, Xbox, PlayStation, Nintendo };

Maker maker_of(SDL_GameControllerType type) {
    switch (type) {
    case SDL_CONTROLLER_TYPE_PS3:
    case SDL_CONTROLLER_TYPE_PS4:
    case SDL_CONTROLLER_TYPE_PS5:
        return Maker::PlayStation;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR:
        return Maker::Nintendo;
    case SDL_CONTROLLER_TYPE_XBOX360:
    case SDL_CONTROLLER_TYPE_XBOXONE:
        return Maker::Xbox;
    // Kinds not listed fall here too; their names differ from Xbox's only for back, start and
    // guide.
    default:
        return Maker::Other;
    }
}

} // namespace

// The maker picks a table and the button's position picks the entry: SDL_CONTROLLER_BUTTON_X is
// the west button, so it reads "Carré" on a PS5 pad and "Y" on a Switch Pro one.
std::string pad_button_name(SDL_GameControllerButton button, SDL_GameControllerType type) {
    Maker const maker = maker_of(type);
    // SDL names the four face buttons by where they lie: A below, B right, X left, Y above.
    struct Faces {
        char const* south;
        char const* east;
        char const* west;
        char const* north;
        char const* back;
        char const* start;
        char const* guide;
        char const* left_shoulder;
        char const* right_shoulder;
        char const* left_stick;
        char const* right_stick;
    };
    // The values follow the order of the fields in Faces. All are plain strings, so a swapped pair
    // would still compile and show the wrong name.
    static constexpr Faces xbox{"A", "B", "X", "Y", "View", "Menu", "Xbox", "LB", "RB", "LS", "RS"};
    static constexpr Faces playstation{"Croix", "Rond", "Carré", "Triangle", "Share", "Options",
                                       "PS",    "L1",   "R1",    "L3",       "R3"};
    static constexpr Faces nintendo{"B", "A", "Y", "X", "-", "+", "Home", "L", "R", "L3", "R3"};
    static constexpr Faces other{"A", "B", "X", "Y", "Back", "Start", "Guide", "LB", "RB", "LS", "RS"};
    Faces const& faces = maker == Maker::PlayStation ? playstation
                         : maker == Maker::Nintendo  ? nintendo
                         : maker == Maker::Xbox      ? xbox
                                                     : other;
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        return faces.south;
    case SDL_CONTROLLER_BUTTON_B:
        return faces.east;
    case SDL_CONTROLLER_BUTTON_X:
        return faces.west;
    case SDL_CONTROLLER_BUTTON_Y:
        return faces.north;
    case SDL_CONTROLLER_BUTTON_BACK:
        return faces.back;
    case SDL_CONTROLLER_BUTTON_START:
        return faces.start;
    case SDL_CONTROLLER_BUTTON_GUIDE:
        return faces.guide;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return faces.left_shoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return faces.right_shoulder;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
        return faces.left_stick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
        return faces.right_stick;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return "↑";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return "↓";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return "←";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return "→";
    default:
        break;
    }
    // Buttons outside the tables take SDL's own name, which is null for a number SDL does not
    // know.
    char const* name = SDL_GameControllerGetStringForButton(button);
    return name ? name : "?";
}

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
    // SDL counts the starts of a subsystem, so only a start that succeeded is given back, and only
    // after the pads are closed.
    if (m_started)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Joystick events that are not handled below are still taken, with no effect: SDL reports a pad's
// moves both as raw joystick events and as controller events, and only the latter count here.
bool Gamepads::take(SDL_Event const& event, InputMap const& map, HeldKeys& keys, std::vector<Event>& out) {
    if (!is_pad_event(event.type))
        return false;
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        // For an added device SDL gives an index into its device list; the other events carry the
        // instance id that m_pads is searched by.
        open(event.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        close(event.cdevice.which, keys, out);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        Pad const* pad = find(event.cbutton.which);
        if (!pad)
            break;
        m_last_type = SDL_GameControllerGetType(pad->controller);
        auto const bound =
            map.key_for(Control::pad_button(static_cast<SDL_GameControllerButton>(event.cbutton.button)));
        KeyHolder const holder = button_holder(event.cbutton.which, event.cbutton.button);
        // The release goes on even when the button is unbound now, as it may still hold the key it
        // was bound to when pressed.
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
        // The axis number indexes the pad's halves in travel, so it must stay below the array's
        // bound.
        if (event.caxis.axis >= SDL_CONTROLLER_AXIS_MAX)
            break;
        auto const axis = static_cast<SDL_GameControllerAxis>(event.caxis.axis);
        // Widened to int before it is negated: -32768 becomes 32768, which 16 bits could not hold.
        int const value = event.caxis.value;
        // Up is negative on SDL's axes.
        travel(*pad, axis, -1, -value, map, keys, out);
        // Both halves see each move, since one event can carry a stick from one end to the other,
        // letting go of one key and pressing the other.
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
        // Gives back that extra reference, so that the one close later on really closes the pad.
        SDL_GameControllerClose(controller);
        return;
    }
    m_pads.push_back({id, controller});
    m_last_type = SDL_GameControllerGetType(controller);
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

// The pointer leads into m_pads, so it holds only until a pad is added or removed.
Gamepads::Pad* Gamepads::find(SDL_JoystickID id) {
    auto const pad = std::find_if(m_pads.begin(), m_pads.end(), [&](Pad const& p) { return p.id == id; });
    return pad == m_pads.end() ? nullptr : &*pad;
}

// The upper bound keeps the press point within reach: at most 24574 here puts it at 32766, and a
// full push of 32767 is still past it. A half already held is judged by the new points only at its
// next move.
void Gamepads::set_release_point(int release) {
    m_release_point = std::clamp(release, 0, max_release_point);
}

void Gamepads::travel(Pad& pad, SDL_GameControllerAxis axis, int direction, int value, InputMap const& map,
                      HeldKeys& keys, std::vector<Event>& out) const {
    // The same numbering as in axis_holder, without the offset past the buttons.
    bool& held = pad.halves[static_cast<std::size_t>(2 * axis + (direction > 0 ? 1 : 0))];
    // With the default points, a free half presses at 16385 and not at 16384; once held, it stays
    // so at 8193 and lets go at 8192.
    bool const now = held ? value > current_release_point() : value > current_press_point();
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
    // No fallback key is passed: a half pushed while unbound holds nothing, so its return must not
    // send a release for a key bound since.
    keys.release(holder, std::nullopt, out);
}

} // namespace vorlix
