#pragma once

// The fuzzer's two questions about the world: how many entities of a class, and the
// first of them (null when there is none), whatever their number.

#include "engine/systems/world.h"

#include <cstddef>

namespace vorlix::fuzz {

template <typename T> std::size_t count(WorldSystem const& world) {
    return world.count_entities(typeid(T));
}

template <typename T> RefPtr<T> first(WorldSystem const& world) {
    auto found = world.get_entities<T>();
    return found.empty() ? nullptr : found.front();
}

} // namespace vorlix::fuzz
