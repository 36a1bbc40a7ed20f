#pragma once

// Gamepads through SDL's game controller API, turned into the keys the game already
// knows, so that the game, its replays and the fuzzer see a pad as a keyboard: the left
// stick and the D-pad hold Up and Down, A and the right trigger hold Space, Start holds
// Escape (the pause), B holds the back key (it closes the shop and never pauses). Pads may
// be plugged in before the start or during play, and unplugged at any time.

#include "engine/platform/sdl/held_keys.h"

#include <SDL_events.h>
#include <SDL_gamecontroller.h>
#include <vector>

namespace vorlix {

class Gamepads {
public:
    // Starts SDL's game controller subsystem (SDL itself must be started); when it cannot
    // start, pads are ignored after one line on standard error.
    Gamepads();
    ~Gamepads();
    Gamepads(Gamepads const&) = delete;
    Gamepads& operator=(Gamepads const&) = delete;

    // Takes any joystick or pad event, turning what a pad does into holds on `keys`;
    // false for every other event.
    bool take(SDL_Event const& event, HeldKeys& keys, std::vector<Event>& out);

    // A stick or trigger holds its key past the press point and lets go only at the
    // release point or below: between the two it keeps what it did, so a stick wavering
    // near either point does not chatter; up to the release point lies the dead zone.
    static constexpr int press_point = 16'384;
    static constexpr int release_point = 8'192;

private:
    // A button holds as its SDL number; the stick's halves and the trigger come after.
    enum AxisControl { StickUp = SDL_CONTROLLER_BUTTON_MAX, StickDown, RightTrigger };
    struct Pad {
        SDL_JoystickID id;
        SDL_GameController* controller;
        bool stick_up = false;
        bool stick_down = false;
        bool trigger = false;
    };

    void open(int device_index);
    void close(SDL_JoystickID id, HeldKeys& keys, std::vector<Event>& out);
    Pad* find(SDL_JoystickID id);
    // Moves a stick's or trigger's state to `value`, holding or letting go of `key`.
    static void travel(bool& held, int value, Key key, KeyHolder holder, HeldKeys& keys,
                       std::vector<Event>& out);

    bool m_started = false;
    std::vector<Pad> m_pads;
};

} // namespace vorlix
