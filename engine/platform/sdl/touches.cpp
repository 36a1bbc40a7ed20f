/*
 * Turns finger events into key holds and left-button mouse events, appended to the caller's list.
 * A finger's role is settled when it goes down; motion and lifting find it again by its id, first
 * among the steering fingers, then as the mouse, and a finger with neither role is ignored.
 * Steering goes through the held keys the caller passes in, so lifting a finger needs no record of
 * which key it held.
 */
#include "engine/platform/sdl/touches.h"

#include <algorithm>
#include <cmath>

namespace vorlix {

namespace {
// Rounds down where a cast alone would round towards zero: -0.5 becomes pixel -1, not 0.
std::pair<int, int> pixel(Vector2 point) {
    return {static_cast<int>(std::floor(point.x)), static_cast<int>(std::floor(point.y))};
}
} // namespace

void Touches::down(std::int64_t finger, Vector2 point, Vector2 size, InputMap const& map, HeldKeys& keys,
                   std::vector<Event>& out) {
    if (auto const zone = touch_zone_at(point, size)) {
        if (auto const key = map.key_for(Control::touch(*zone))) {
            m_steering.push_back({finger, *zone});
            keys.hold(*key, holder(finger), out);
            return;
        }
    }
    // A second finger off the zones while one is the mouse does nothing: a mouse has one
    // pointer.
    if (m_mouse)
        return;
    m_mouse = finger;
    auto const [x, y] = pixel(point);
    out.push_back(Event::mouse_motion(x, y));
    out.push_back(Event::mouse_press(MouseButton::Left, x, y));
}

void Touches::motion(std::int64_t finger, Vector2 point, Vector2 size, InputMap const& map, HeldKeys& keys,
                     std::vector<Event>& out) {
    auto steering = std::find_if(m_steering.begin(), m_steering.end(),
                                 [finger](Steering const& held) { return held.finger == finger; });
    if (steering != m_steering.end()) {
        TouchZone const zone = touch_half_at(point, size);
        if (zone == steering->zone)
            return;
        // Recorded even when the new half has no key: the finger then holds nothing, but gets a
        // key again by moving back.
        steering->zone = zone;
        keys.release(holder(finger), std::nullopt, out);
        if (auto const key = map.key_for(Control::touch(zone)))
            keys.hold(*key, holder(finger), out);
        return;
    }
    // An empty m_mouse equals no id, so this fails for a finger that was ignored when it went
    // down.
    if (m_mouse == finger) {
        auto const [x, y] = pixel(point);
        out.push_back(Event::mouse_motion(x, y));
    }
}

void Touches::up(std::int64_t finger, Vector2 point, HeldKeys& keys, std::vector<Event>& out) {
    auto steering = std::find_if(m_steering.begin(), m_steering.end(),
                                 [finger](Steering const& held) { return held.finger == finger; });
    if (steering != m_steering.end()) {
        m_steering.erase(steering);
        keys.release(holder(finger), std::nullopt, out);
        return;
    }
    if (m_mouse == finger) {
        m_mouse.reset();
        auto const [x, y] = pixel(point);
        out.push_back(Event::mouse_release(MouseButton::Left, x, y));
    }
}

} // namespace vorlix
