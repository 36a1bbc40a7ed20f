#pragma once

// One input event from the platform, reduced to what the engine reads.

#include <SDL_keycode.h>
#include <cstdint>

namespace vorlix {

// The platform's key code.
using Key = SDL_Keycode;

enum class EventType {
    CloseRequest,
    KeyPress,
    KeyRelease,
    MouseButtonPress,
    MouseButtonRelease,
    MouseMotion,
    Other,
};

enum class MouseButton : std::uint8_t {
    None = 0,
    Left = 1,
    Middle = 2,
    Right = 3,
};

struct Event {
    EventType type = EventType::Other;
    Key key = SDLK_UNKNOWN;
    MouseButton button = MouseButton::None;
    // The pointer position carried by mouse events, in picture pixels (the game's own
    // coordinates): the platform maps window pixels back to the picture.
    int x = 0;
    int y = 0;
    // A key held by a pad rather than the keyboard, so that hints can name the pad's
    // controls. Nothing else reads it, and replays do not keep it.
    bool from_pad = false;

    static Event close_request() { return {EventType::CloseRequest}; }
    static Event key_press(Key key) { return {EventType::KeyPress, key}; }
    static Event key_release(Key key) { return {EventType::KeyRelease, key}; }
    static Event mouse_press(MouseButton button, int x, int y) {
        return {EventType::MouseButtonPress, SDLK_UNKNOWN, button, x, y};
    }
    static Event mouse_release(MouseButton button, int x, int y) {
        return {EventType::MouseButtonRelease, SDLK_UNKNOWN, button, x, y};
    }
    static Event mouse_motion(int x, int y) {
        return {EventType::MouseMotion, SDLK_UNKNOWN, MouseButton::None, x, y};
    }
};

} // namespace vorlix
