/*
 * Checks the ticking system by calling run_ticks() directly, without running game frames. add()
 * registers a function that writes its name into calls and ties the entry to a component kept in
 * owners; the tests then compare calls with the expected order. The central rule is that removal
 * only marks an entry: a marked entry no longer runs, but it stays in the list, and in
 * list_size(), until a pass reaches it and drops it.
 */
#include "support/game_fixture.h"
#include "support/probes.h"

namespace vorlix {
namespace {

using testing::GameFixture;
using testing::ProbeComponent;

class TickingTest : public GameFixture {
protected:
    TickingSystem& ticking() { return *the_game().ticking; }

    // An entry in ENTITY that records its name, owned by a fresh component.
    RefPtr<TickEntry> add(std::string name, std::function<void()> extra = {}) {
        auto owner = make<ProbeComponent>();
        // Kept so that a test can destroy an owner by its index.
        owners.push_back(owner);
        auto entry = ticking().add_tick_function(
            [this, name, extra] {
                // The name is recorded before the extra work, which may remove this very entry.
                calls.push_back(name);
                if (extra)
                    extra();
            },
            TickOrder::ENTITY);
        entry->attach_to(*owner);
        return entry;
    }

    // Entries marked for removal still count until a pass drops them.
    std::size_t list_size() { return ticking().entries(TickOrder::ENTITY).size(); }

    std::vector<std::string> calls;
    std::vector<RefPtr<ProbeComponent>> owners;
};

TEST_F(TickingTest, entries_run_in_registration_order_and_only_in_their_phase) {
    add("a");
    add("b");
    ticking().add_tick_function([this] { calls.push_back("post"); }, TickOrder::POST_RENDER);
    ticking().run_ticks(TickOrder::ENTITY);
    ticking().run_ticks(TickOrder::PRE_RENDER);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
}

TEST_F(TickingTest, re_entrant_changes_during_a_pass) {
    struct Case {
        char const* name;
        // Which entry the first entry's function destroys ("" for none), or "add" to add d.
        std::string action;
        std::vector<std::string> first_pass;
        std::size_t size_after_first;
        std::vector<std::string> second_pass;
    };
    // The sizes follow from when an entry is marked. When a removes b, the pass has not reached b
    // yet, so it skips and drops it at once: size 2. When a removes itself, its turn has already
    // begun, so it stays for the rest of the pass: size 3, and the second pass drops it. An added
    // entry goes to the end and still runs in the current pass.
    std::vector<Case> const cases{
        {"destroys a later entry", "b", {"a", "c"}, 2, {"a", "c"}},
        {"destroys itself", "a", {"a", "b", "c"}, 3, {"b", "c"}},
        {"adds an entry", "add", {"a", "b", "c", "d"}, 4, {"a", "b", "c", "d"}},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        calls.clear();
        owners.clear();
        // Start from an empty list: destroy what an earlier case left and let a pass drop it.
        for (auto const& entry : ticking().entries(TickOrder::ENTITY))
            entry->remove();
        ticking().run_ticks(TickOrder::ENTITY);
        ASSERT_EQ(list_size(), 0u);

        RefPtr<TickEntry> entries[3];
        // Limits the action to the first pass; otherwise the second pass of the last case would
        // add another d.
        bool done = false;
        // This function holds references to locals of the loop body. The entries outlive the
        // round, so the next round has to remove them before it runs a pass, as it does at its
        // start.
        entries[0] = add("a", [&] {
            if (done)
                return;
            done = true;
            if (test.action == "add")
                add("d");
            else if (test.action == "a")
                entries[0]->remove();
            else
                entries[1]->remove();
        });
        entries[1] = add("b");
        entries[2] = add("c");

        ticking().run_ticks(TickOrder::ENTITY);
        EXPECT_EQ(calls, test.first_pass);
        EXPECT_EQ(list_size(), test.size_after_first);
        calls.clear();
        ticking().run_ticks(TickOrder::ENTITY);
        EXPECT_EQ(calls, test.second_pass);
    }
}

TEST_F(TickingTest, an_entry_dies_with_its_owner_and_is_dropped_by_the_next_pass) {
    auto entry = add("a");
    add("b");
    // Destroying the owner marks the entry, but the list keeps both entries until the pass below.
    owners[0]->destroy();
    EXPECT_TRUE(entry->removal_pending);
    EXPECT_EQ(list_size(), 2u);
    ticking().run_ticks(TickOrder::ENTITY);
    EXPECT_EQ(calls, (std::vector<std::string>{"b"}));
    EXPECT_EQ(list_size(), 1u);
}

TEST_F(TickingTest, removing_twice_logs_once_and_drops_once) {
    auto entry = add("a");
    log().clear();
    entry->remove();
    entry->remove();
    EXPECT_EQ(log(), (std::vector<std::string>{
                         "Destroying <Component TickEntry attached to <Component ProbeComponent>>"}));
    ticking().run_ticks(TickOrder::ENTITY);
    EXPECT_EQ(list_size(), 0u);
}

TEST_F(TickingTest, an_unattached_entry_keeps_running_and_an_empty_phase_does_nothing) {
    int runs = 0;
    // The returned entry is neither stored nor attached, so the ticking system's own list has to
    // keep it alive.
    ticking().add_tick_function([&] { ++runs; }, TickOrder::POST_ENTITY);
    ticking().run_ticks(TickOrder::ENTITY);
    ticking().run_ticks(TickOrder::POST_ENTITY);
    ticking().run_ticks(TickOrder::POST_ENTITY);
    EXPECT_EQ(runs, 2);
}

TEST_F(TickingTest, an_entry_added_to_another_phase_waits_for_that_phase) {
    add("a", [&] {
        ticking().add_tick_function([this] { calls.push_back("pre-render"); }, TickOrder::PRE_RENDER);
    });
    ticking().run_ticks(TickOrder::ENTITY);
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
    ticking().run_ticks(TickOrder::PRE_RENDER);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "pre-render"}));
}

TEST_F(TickingTest, a_function_may_drop_the_last_reference_to_its_own_entry) {
    // The entry's only owner is destroyed and released inside its own call.
    auto owner = make<ProbeComponent>();
    // The attach call needs the component itself, and the callback captures owner by reference so
    // that it adds no reference of its own. After owner.clear() nothing in the test keeps the
    // component, and the entry must still last until its function returns.
    auto* raw_owner = owner.ptr();
    ticking()
        .add_tick_function(
            [&owner, this] {
                calls.push_back("self");
                owner->destroy();
                owner.clear();
            },
            TickOrder::ENTITY)
        ->attach_to(*raw_owner);
    ticking().run_ticks(TickOrder::ENTITY);
    ticking().run_ticks(TickOrder::ENTITY);
    EXPECT_EQ(calls, (std::vector<std::string>{"self"}));
    EXPECT_EQ(list_size(), 0u);
}

} // namespace
} // namespace vorlix
