#include "engine/systems/ticking.h"

namespace vorlix {

RefPtr<TickEntry> TickingSystem::add_tick_function(Callback function, TickOrder order) {
    auto entry = make<TickEntry>(order, std::move(function));
    m_tick_functions[static_cast<std::size_t>(order)].push_back(entry);
    return entry;
}

void TickingSystem::run_ticks(TickOrder order) {
    // Removal is lazy: the pass compacts the list in the same walk that calls the
    // functions. Entries appended during the pass land behind the cursor and run in it.
    // Between `write` and `read` lie only emptied slots, also if a function throws.
    auto& list = m_tick_functions[static_cast<std::size_t>(order)];
    std::size_t write = 0;
    std::size_t read = 0;
    struct Compactor {
        std::vector<RefPtr<TickEntry>>& list;
        std::size_t const& write;
        std::size_t const& read;
        ~Compactor() {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(write),
                       list.begin() + static_cast<std::ptrdiff_t>(read));
        }
    } const compactor{list, write, read};

    while (read < list.size()) {
        // Holding the entry keeps it valid while its function drops other references to it.
        RefPtr<TickEntry> entry = std::move(list[read]);
        ++read;
        if (entry->removal_pending)
            continue;
        list[write] = entry;
        ++write;
        entry->function();
    }
}

} // namespace vorlix
