#pragma once

// Keyboard and mouse queries, answered from the state recorded when the frame's events
// were taken.

#include "engine/core/vector2.h"
#include "engine/platform/input_event.h"
#include "engine/systems/base.h"

namespace vorlix {

class InputSystem final : public System {
    VORLIX_OBJECT(InputSystem, System)
public:
    bool is_key_down(Key key) const;
    bool is_mouse_left_click_down() const;
    bool is_mouse_right_click_down() const;
    // The pointer in picture pixels (the game's own coordinates), as last reported.
    Vector2 get_mouse_position() const;
};

} // namespace vorlix
