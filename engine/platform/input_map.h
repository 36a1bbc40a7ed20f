#pragma once

// What the player's controls mean: a table from physical controls (keyboard keys, a pad's
// buttons, a direction of a pad's stick or trigger, a part of a touch screen) to the keys the
// game knows. The game
// gives the table; the platform translates through it before any event leaves it, so the
// game, its replays and the fuzzer only ever see the game's own keys. A plain table, to be
// replaced whole when the player binds other controls.

#include "engine/core/vector2.h"
#include "engine/platform/input_event.h"

#include <SDL_gamecontroller.h>
#include <cstdint>
#include <optional>
#include <vector>

namespace vorlix {

// A part of the picture that a finger held on a touch screen holds a key in: the strip along
// its left edge (the left fifth, and a black bar beside it), above or below its middle. A left
// thumb there leaves the right of the picture in sight, where the game's own controls and
// edges may matter most. A finger anywhere else is the mouse.
enum class TouchZone : std::uint8_t { LeftUpper, LeftLower };

// The strip's width in a picture `width` pixels wide.
constexpr double touch_strip_width(double width) {
    return width / 5;
}
// The zone under `point` of a picture of `size`, in the picture's pixels; none right of the
// strip. A point left of the picture (a black bar beside it) is in the strip.
std::optional<TouchZone> touch_zone_at(Vector2 point, Vector2 size);
// The zone a finger held in a zone is in once at `point`: it steers by height alone, so a
// finger slid out of the strip keeps its half.
TouchZone touch_half_at(Vector2 point, Vector2 size);

// One physical control.
struct Control {
    enum class Kind : std::uint8_t { Key, PadButton, PadAxis, Touch };

    Kind kind = Kind::Key;
    // The key's code, SDL's number for the pad's button or axis, or the touch zone.
    int code = 0;
    // For an axis, the half that holds: +1 towards its positive end (a stick's down, a
    // trigger pulled), -1 towards its negative end (a stick's up).
    int direction = 0;

    static constexpr Control key(Key key) { return {Kind::Key, key, 0}; }
    static constexpr Control pad_button(SDL_GameControllerButton button) {
        return {Kind::PadButton, button, 0};
    }
    static constexpr Control pad_axis(SDL_GameControllerAxis axis, int direction) {
        return {Kind::PadAxis, axis, direction < 0 ? -1 : 1};
    }
    static constexpr Control touch(TouchZone zone) { return {Kind::Touch, static_cast<int>(zone), 0}; }

    bool operator==(Control const&) const = default;
};

// A control and the key it holds.
struct Binding {
    Control control;
    Key key = SDLK_UNKNOWN;
};

class InputMap {
public:
    // Binds nothing: keys pass as they come, pads send nothing.
    InputMap() = default;
    explicit InputMap(std::vector<Binding> bindings) : m_bindings(std::move(bindings)) {}

    // The key `control` holds, by its first binding; nullopt when it holds none.
    std::optional<Key> key_for(Control const& control) const;
    std::vector<Binding> const& bindings() const { return m_bindings; }

    // A table for waiting for a control to bind: keys pass as they come, and each pad
    // button holds a key of its own (pad_button_key), so the next press names the control
    // itself whatever the table in use meant by it.
    static InputMap capturing();

private:
    std::vector<Binding> m_bindings;
};

// The key a pad button holds in the capturing table: a code no keyboard sends.
Key pad_button_key(SDL_GameControllerButton button);
// The pad button such a key stands for; none for any other key.
std::optional<SDL_GameControllerButton> pad_button_of_key(Key key);

} // namespace vorlix
