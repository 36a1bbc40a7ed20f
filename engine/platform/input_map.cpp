/*
 * Answers which key, if any, a touch point or a physical control stands for. A touch point is
 * tested against the left strip and then split by height; other controls are looked up in a table
 * of bindings. Pad buttons also own a reserved run of key codes, which lets a press travel as a
 * key and be turned back into its button.
 */
#include "engine/platform/input_map.h"

#include <algorithm>

namespace vorlix {

std::optional<TouchZone> touch_zone_at(Vector2 point, Vector2 size) {
    // In a 1000 by 600 picture, x 199 is inside and 200 outside; y 0 is inside and 600 outside.
    if (point.x >= touch_strip_width(size.x) || point.y < 0 || point.y >= size.y)
        return std::nullopt;
    return touch_half_at(point, size);
}

TouchZone touch_half_at(Vector2 point, Vector2 size) {
    // The exact middle counts as lower: of 600 rows, 299 is upper and 300 lower.
    return point.y < size.y / 2 ? TouchZone::LeftUpper : TouchZone::LeftLower;
}

std::optional<Key> InputMap::key_for(Control const& control) const {
    auto const found = std::find_if(m_bindings.begin(), m_bindings.end(),
                                    [&](Binding const& binding) { return binding.control == control; });
    if (found == m_bindings.end())
        return std::nullopt;
    return found->key;
}

namespace {
// Past every scancode SDL has (SDL_NUM_SCANCODES is 512), with SDL's mark of a key without
// a character.
constexpr Key first_pad_key = SDLK_SCANCODE_MASK | 0x1000;
} // namespace

Key pad_button_key(SDL_GameControllerButton button) {
    return first_pad_key + static_cast<Key>(button);
}

std::optional<SDL_GameControllerButton> pad_button_of_key(Key key) {
    if (key < first_pad_key || key >= first_pad_key + SDL_CONTROLLER_BUTTON_MAX)
        return std::nullopt;
    return static_cast<SDL_GameControllerButton>(key - first_pad_key);
}

InputMap InputMap::capturing() {
    std::vector<Binding> bindings;
    for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button) {
        auto const pad_button = static_cast<SDL_GameControllerButton>(button);
        bindings.push_back({Control::pad_button(pad_button), pad_button_key(pad_button)});
    }
    return InputMap(std::move(bindings));
}

} // namespace vorlix
