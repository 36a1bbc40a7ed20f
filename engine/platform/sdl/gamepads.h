#pragma once

// Gamepads through SDL's game controller API, turned into the keys the game knows by the
// input map, so that the game, its replays and the fuzzer see a pad as a keyboard: a
// button holds the key it is bound to, and so does a stick's or trigger's half pushed past
// its press point; unbound controls send nothing. Pads may be plugged in before the start
// or during play, and unplugged at any time.

#include "engine/platform/input_map.h"
#include "engine/platform/sdl/held_keys.h"

#include <array>
#include <optional>
#include <string>

#include <SDL_events.h>
#include <SDL_gamecontroller.h>
#include <vector>

namespace vorlix {

// The name printed on `button` of a pad of `type` ("A", "Croix", "Carré"...): Xbox's
// letters, PlayStation's shapes, Nintendo's letters where they lie on its pads (its B is
// where SDL's A is), the D-pad's directions as arrows; a pad of another kind by the
// letters of the layout SDL's names follow, and Start, Back.
std::string pad_button_name(SDL_GameControllerButton button, SDL_GameControllerType type);

class Gamepads {
public:
    // Starts SDL's game controller subsystem (SDL itself must be started); when it cannot
    // start, pads are ignored after one line on standard error.
    Gamepads();
    ~Gamepads();
    Gamepads(Gamepads const&) = delete;
    Gamepads& operator=(Gamepads const&) = delete;

    // Takes any joystick or pad event, turning what a pad does into holds on `keys` by
    // `map`; false for every other event.
    bool take(SDL_Event const& event, InputMap const& map, HeldKeys& keys, std::vector<Event>& out);

    // A stick or trigger holds its key past the press point and lets go only at the
    // release point or below: between the two it keeps what it did, so a stick wavering
    // near either point does not chatter; up to the release point lies the dead zone.
    static constexpr int press_point = 16'384;
    static constexpr int release_point = 8'192;
    // The press point lies this far past the release point, whatever the dead zone.
    static constexpr int hysteresis = press_point - release_point;
    static constexpr int max_release_point = 32'767 - hysteresis - 1;

    // The dead zone from the next move on: `release` (clamped to 0..max_release_point) and
    // the press point above it.
    void set_release_point(int release);
    int current_release_point() const { return m_release_point; }
    int current_press_point() const { return m_release_point + hysteresis; }
    // The kind of the pad used last (or plugged in last), for naming its buttons; none
    // without a pad.
    std::optional<SDL_GameControllerType> last_type() const { return m_last_type; }

private:
    struct Pad {
        SDL_JoystickID id;
        SDL_GameController* controller;
        // Whether each axis's half holds: the negative half of axis a at 2a, the positive
        // at 2a + 1.
        std::array<bool, 2 * SDL_CONTROLLER_AXIS_MAX> halves{};
    };

    void open(int device_index);
    void close(SDL_JoystickID id, HeldKeys& keys, std::vector<Event>& out);
    Pad* find(SDL_JoystickID id);
    // Moves an axis's half to `value` (measured towards its end), holding or letting go
    // of the key it is bound to.
    void travel(Pad& pad, SDL_GameControllerAxis axis, int direction, int value, InputMap const& map,
                HeldKeys& keys, std::vector<Event>& out) const;

    bool m_started = false;
    int m_release_point = release_point;
    std::optional<SDL_GameControllerType> m_last_type;
    std::vector<Pad> m_pads;
};

} // namespace vorlix
