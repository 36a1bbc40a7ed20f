#pragma once

// Per-frame work in four phases. Each registered function is held by a TickEntry, a
// component, so attaching the entry to an owner ties the function's life to the owner.

#include "engine/systems/base.h"

#include <array>

namespace vorlix {

enum class TickOrder {
    ENTITY,
    POST_ENTITY,
    PRE_RENDER,
    POST_RENDER,
};

class TickEntry final : public Component {
    VORLIX_OBJECT(TickEntry, Component)
public:
    TickEntry(TickOrder order, Callback function) : order(order), function(std::move(function)) {}

    TickOrder const order;
    Callback const function;
    bool removal_pending = false;

    // The same as destroy().
    void remove() { destroy(); }
    void _destroyed() override { removal_pending = true; }
};

class TickingSystem final : public System {
    VORLIX_OBJECT(TickingSystem, System)
public:
    // A new entry at the end of the phase's list, attached to nothing.
    RefPtr<TickEntry> add_tick_function(Callback function, TickOrder order);
    // One pass over the phase: calls live entries in order and drops destroyed ones.
    void run_ticks(TickOrder order);

    std::vector<RefPtr<TickEntry>> const& entries(TickOrder order) const {
        return m_tick_functions[static_cast<std::size_t>(order)];
    }

private:
    std::array<std::vector<RefPtr<TickEntry>>, 4> m_tick_functions;
};

} // namespace vorlix
