#include "engine/platform/input_map.h"

#include <algorithm>

namespace vorlix {

std::optional<TouchZone> touch_zone_at(Vector2 point, Vector2 size) {
    if (point.x < size.x * 3 / 4 || point.x >= size.x || point.y < 0 || point.y >= size.y)
        return std::nullopt;
    return touch_half_at(point, size);
}

TouchZone touch_half_at(Vector2 point, Vector2 size) {
    return point.y < size.y / 2 ? TouchZone::RightUpper : TouchZone::RightLower;
}

std::optional<Key> InputMap::key_for(Control const& control) const {
    auto const found = std::find_if(m_bindings.begin(), m_bindings.end(),
                                    [&](Binding const& binding) { return binding.control == control; });
    if (found == m_bindings.end())
        return std::nullopt;
    return found->key;
}

} // namespace vorlix
