#pragma once

// Fingers on a touch screen, made into what the game knows. A finger put down in a touch
// zone (input_map.h) that the input map binds holds that key while it stays down, and the
// other half's key once it moves past the middle. Any other finger is the mouse's left
// button at the finger, one finger at a time: a tap clicks, as menus and the field want.
// The platform hands over SDL's finger events in the picture's pixels; SDL's own mouse made
// from fingers is turned off meanwhile, so nothing is pressed twice.

#include "engine/core/vector2.h"
#include "engine/platform/input_event.h"
#include "engine/platform/input_map.h"
#include "engine/platform/sdl/held_keys.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vorlix {

class Touches {
public:
    // Who holds a key for a finger: no keyboard nor pad has this device number.
    static constexpr int device = -2;

    // A finger put down, moved or lifted at `point` of a picture of `size`.
    void down(std::int64_t finger, Vector2 point, Vector2 size, InputMap const& map, HeldKeys& keys,
              std::vector<Event>& out);
    void motion(std::int64_t finger, Vector2 point, Vector2 size, InputMap const& map, HeldKeys& keys,
                std::vector<Event>& out);
    void up(std::int64_t finger, Vector2 point, HeldKeys& keys, std::vector<Event>& out);

private:
    struct Steering {
        std::int64_t finger;
        TouchZone zone;
    };
    static KeyHolder holder(std::int64_t finger) { return {device, static_cast<int>(finger)}; }

    std::vector<Steering> m_steering;
    // The finger that is the mouse, while one is.
    std::optional<std::int64_t> m_mouse;
};

} // namespace vorlix
