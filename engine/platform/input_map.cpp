#include "engine/platform/input_map.h"

#include <algorithm>

namespace vorlix {

std::optional<Key> InputMap::key_for(Control const& control) const {
    auto const found = std::find_if(m_bindings.begin(), m_bindings.end(),
                                    [&](Binding const& binding) { return binding.control == control; });
    if (found == m_bindings.end())
        return std::nullopt;
    return found->key;
}

} // namespace vorlix
