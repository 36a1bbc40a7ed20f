/*
 * Forwards each query to the platform's input object at the moment of the call and keeps no state
 * of its own, so there is nothing here to refresh or reset.
 */
#include "engine/systems/input.h"

#include "engine/game.h"

namespace vorlix {

bool InputSystem::is_key_down(Key key) const {
    return game().platform().input().is_key_down(key);
}

bool InputSystem::is_mouse_left_click_down() const {
    return game().platform().input().is_button_down(MouseButton::Left);
}

bool InputSystem::is_mouse_right_click_down() const {
    return game().platform().input().is_button_down(MouseButton::Right);
}

Vector2 InputSystem::get_mouse_position() const {
    return game().platform().input().mouse_position();
}

} // namespace vorlix
