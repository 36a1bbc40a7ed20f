/*
 * Turns each frame's platform events into keyboard and mouse state that can be polled. take_events
 * drives it: it fetches, lets the filter edit the list, clears the last frame's presses, then
 * applies what remains, so the state and the returned events agree. Held input and the current
 * frame's presses are kept apart, which lets a tap outlive its own release.
 */
#include "engine/platform/platform.h"

#include <algorithm>

namespace vorlix {

namespace {
std::uint8_t button_bit(MouseButton button) {
    // One bit per button number: Left is 1 and gives 2, Right is 3 and gives 8. Numbers above 7
    // would not fit the byte.
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(button));
}
} // namespace

void InputState::begin_frame() {
    m_keys_pressed.clear();
    m_buttons_pressed = 0;
}

void InputState::apply(Event const& event) {
    switch (event.type) {
    case EventType::KeyPress:
        m_keys_down.insert(event.key);
        m_keys_pressed.push_back(event.key);
        break;
    case EventType::KeyRelease:
        // m_keys_pressed keeps the key, so a tap can still read as down until the next
        // begin_frame.
        m_keys_down.erase(event.key);
        break;
    case EventType::MouseButtonPress:
        m_buttons_down |= button_bit(event.button);
        m_buttons_pressed |= button_bit(event.button);
        m_mouse_x = event.x;
        m_mouse_y = event.y;
        break;
    case EventType::MouseButtonRelease:
        m_buttons_down &= static_cast<std::uint8_t>(~button_bit(event.button));
        m_mouse_x = event.x;
        m_mouse_y = event.y;
        break;
    case EventType::MouseMotion:
        m_mouse_x = event.x;
        m_mouse_y = event.y;
        break;
    case EventType::CloseRequest:
    case EventType::Other:
        break;
    }
}

bool InputState::is_key_down(Key key) const {
    if (m_keys_down.contains(key))
        return true;
    return m_taps_count &&
           std::find(m_keys_pressed.begin(), m_keys_pressed.end(), key) != m_keys_pressed.end();
}

bool InputState::is_button_down(MouseButton button) const {
    std::uint8_t const held = m_taps_count ? m_buttons_down | m_buttons_pressed : m_buttons_down;
    return (held & button_bit(button)) != 0;
}

std::vector<Event> Platform::take_events() {
    auto events = fetch_events();
    if (event_filter)
        event_filter(events);
    m_input.begin_frame();
    for (auto const& event : events)
        m_input.apply(event);
    return events;
}

void Platform::window_mode_changed(WindowMode const& mode) {
    if (mode == m_window_mode)
        return;
    // Stored before the call, so a callback that reads window_mode() gets the new mode.
    m_window_mode = mode;
    if (on_window_mode_changed)
        on_window_mode_changed(m_window_mode);
}

} // namespace vorlix
