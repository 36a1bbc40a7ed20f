/*
 * Checks the life of entities, components and systems: attaching, detaching, destroying, the hooks
 * and notifiers called on the way, and when memory is freed. Probe objects write the hooks they
 * receive into a shared journal, while the game's log keeps the destruction lines; comparing both
 * pins down the order of the steps. Destroying an object and freeing it are separate events:
 * destroy ends its life once and passes on to its components, but the memory stays until the last
 * reference goes. Checks at compile time settle which classes may be made at all.
 */
#include "support/game_fixture.h"
#include "support/probes.h"

namespace vorlix {
namespace {

using testing::GameFixture;
using testing::Journal;
using testing::ProbeComponent;
using testing::ProbeEntity;
using testing::ProbeSystem;

// A class of the family that lacks its own VORLIX_OBJECT would be logged under its
// parent's name and filed under its parent's classes; it must not compile to be made.
template <typename T>
concept Makeable = requires {
    make<T>();
};

// These classes lack the macro. UnnamedProbeEntity is the subtle one, as it inherits a complete
// set of names from ProbeEntity and would pass a check that only asked whether the names exist.
class UnnamedEntity : public Entity {};
class UnnamedProbeEntity : public ProbeEntity {};
class UnnamedSystem : public System {};
class UnnamedConsumer : public Component, public EventConsumer {};
class NamedConsumer : public Component, public EventConsumer {
    VORLIX_OBJECT(NamedConsumer, Component, EventConsumer)
};
// The macro copied from another class, its name left unchanged.
class MisnamedEntity : public Entity {
    VORLIX_OBJECT(ProbeEntity, Entity)
};

static_assert(Makeable<ProbeEntity> && Makeable<ProbeComponent> && Makeable<ProbeSystem> &&
              Makeable<NamedConsumer>);
// These hold only if make turns a class down in its signature. The concept reads such a refusal as
// false, whereas an error inside the body of make would stop the build.
static_assert(!Makeable<UnnamedEntity> && !Makeable<UnnamedProbeEntity> && !Makeable<UnnamedSystem> &&
              !Makeable<UnnamedConsumer> && !Makeable<MisnamedEntity>);
// Reference-counted classes outside the family are made as before.
static_assert(Makeable<WeakLink>);

class LifetimeTest : public GameFixture {};

// The second attach must return the component without doing anything more: one entry in the set,
// one listener on each side, and each hook called once. The journal also fixes the order, with the
// component's hook before the owner's.
TEST_F(LifetimeTest, attaching_twice_keeps_one_entry_one_listener_and_calls_hooks_once) {
    Journal journal;
    auto owner = make<ProbeComponent>(&journal, "owner");
    auto component = make<ProbeComponent>(&journal, "part");

    EXPECT_EQ(owner->attach_component(component), component);
    EXPECT_EQ(owner->attach_component(component), component);

    EXPECT_EQ(owner->components().size(), 1u);
    EXPECT_EQ(component->destroyed_notifiers.size(), 1u);
    EXPECT_EQ(owner->attached_listeners.size(), 1u);
    EXPECT_EQ(component->attached_to(), owner.ptr());
    EXPECT_EQ(journal, (Journal{"part attached to <Component ProbeComponent>",
                                "owner component attached <Component ProbeComponent attached to <Component "
                                "ProbeComponent>>"}));
}

// The texts show the order of the steps. The log line still names the owner, so it is written
// before the detaching; the owner's hook sees a component without one, so it runs after. The
// component's own detached hook isn't called, and its destroyed hook comes last. The second
// destroy adds nothing.
TEST_F(LifetimeTest, destroying_a_component_of_a_live_owner_detaches_it_without_detached_hook) {
    Journal journal;
    auto owner = make<ProbeComponent>(&journal, "owner");
    auto component = owner->attach_component(make<ProbeComponent>(&journal, "part"));
    journal.clear();

    component->destroy();
    component->destroy();

    EXPECT_TRUE(owner->components().empty());
    EXPECT_TRUE(owner->attached_listeners.empty());
    EXPECT_EQ(component->attached_to(), nullptr);
    EXPECT_TRUE(component->is_destroyed());
    EXPECT_EQ(log(), (std::vector<std::string>{"Destroying <Component ProbeComponent attached to <Component "
                                               "ProbeComponent>>"}));
    EXPECT_EQ(journal, (Journal{"owner component detached <Component ProbeComponent>", "part destroyed"}));
}

TEST_F(LifetimeTest, detaching_a_live_component_leaves_it_free_to_attach_elsewhere) {
    Journal journal;
    auto first = make<ProbeComponent>(&journal, "first");
    auto second = make<ProbeComponent>(&journal, "second");
    auto component = first->attach_component(make<ProbeComponent>(&journal, "part"));
    journal.clear();

    first->detach_component(*component);
    // Detaching a component that is no longer attached does nothing, so the journal holds one pair
    // of lines.
    first->detach_component(*component);

    EXPECT_EQ(component->attached_to(), nullptr);
    EXPECT_TRUE(component->is_alive());
    // The owner must take back its listener, or the component's later destruction would still call
    // into an owner it has left.
    EXPECT_TRUE(component->destroyed_notifiers.empty());
    EXPECT_EQ(journal, (Journal{"part detached", "first component detached <Component ProbeComponent>"}));

    second->attach_component(component);
    EXPECT_EQ(component->attached_to(), second.ptr());
}

// Unlike a component destroyed by itself, components that go down with their owner aren't detached
// first. They stay in its set and keep naming it, so their log lines still tell where they
// belonged.
TEST_F(LifetimeTest, destroying_an_owner_destroys_its_components_which_stay_in_its_set) {
    Journal journal;
    auto owner = make<ProbeEntity>(&journal, "owner");
    the_game().world->spawn_entity(owner);
    auto a = owner->attach_component(make<ProbeComponent>(&journal, "a"));
    auto b = owner->attach_component(make<ProbeComponent>(&journal, "b"));
    journal.clear();
    log().clear();

    owner->destroy();

    // The owner's line comes first; each component still shows its owner.
    ASSERT_EQ(log().size(), 4u);
    EXPECT_EQ(log()[0], "Destroying ProbeEntity" + std::to_string(owner->id));
    std::string const attached = " attached to ProbeEntity" + std::to_string(owner->id) + ">";
    // Counted rather than compared by position, so the test doesn't depend on the order in which
    // the components are destroyed.
    EXPECT_EQ(std::count(log().begin(), log().end(), "Destroying <Component ProbeComponent" + attached), 2);
    EXPECT_EQ(std::count(log().begin(), log().end(), "Destroying <Component TickEntry" + attached), 1);
    EXPECT_TRUE(a->is_destroyed());
    EXPECT_TRUE(b->is_destroyed());
    EXPECT_EQ(owner->components().size(), 3u);
    EXPECT_EQ(a->to_string(), "<Component ProbeComponent" + attached);
    EXPECT_EQ(owner->get_component<ProbeComponent>() != nullptr, true);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "a detached"), 0);
    EXPECT_EQ(journal.back(), "owner destroyed");
}

TEST_F(LifetimeTest, nested_components_name_their_whole_chain) {
    auto entity = make<ProbeEntity>();
    auto outer = entity->attach_component(make<ProbeComponent>());
    auto inner = outer->attach_component(make<ProbeComponent>());
    auto const id = std::to_string(entity->id);

    EXPECT_EQ(inner->to_string(),
              "<Component ProbeComponent attached to <Component ProbeComponent attached to ProbeEntity" + id +
                  ">>");
    the_game().world->spawn_entity(entity);
    entity->destroy();
    // Destruction goes down the whole chain: the entity destroys outer, which in turn destroys
    // inner.
    EXPECT_TRUE(inner->is_destroyed());
    EXPECT_NE(
        std::find(log().begin(), log().end(),
                  "Destroying <Component ProbeComponent attached to <Component ProbeComponent attached to "
                  "ProbeEntity" +
                      id + ">>"),
        log().end());
}

// A component can be in the sets of two owners but names only one, the latest to attach it.
// Detaching it from a clears that name even though b still has it in its set, so attached_to being
// null doesn't prove that a component is in no set.
TEST_F(LifetimeTest, a_component_with_two_owners_names_the_later_and_leaves_both_when_destroyed) {
    auto a = make<ProbeComponent>(nullptr, "a");
    auto b = make<ProbeComponent>(nullptr, "b");
    auto shared = make<ProbeComponent>();
    a->attach_component(shared);
    b->attach_component(shared);
    EXPECT_EQ(shared->attached_to(), b.ptr());

    a->detach_component(*shared);
    EXPECT_EQ(shared->attached_to(), nullptr);
    EXPECT_EQ(b->components().size(), 1u);

    // Attached to both again, so its destruction has to reach two sets.
    a->attach_component(shared);
    shared->destroy();
    EXPECT_TRUE(a->components().empty());
    EXPECT_TRUE(b->components().empty());
}

TEST_F(LifetimeTest, a_destroy_notifier_runs_once_after_the_line_and_before_the_components) {
    std::vector<std::string> order;
    auto owner = make<ProbeComponent>();
    auto part = owner->attach_component(make<ProbeComponent>());
    // The count of one log line shows that the owner's own line is already written, and the part
    // still being alive shows that its components haven't been reached. The second destroy must
    // not run the notifier again.
    owner->destroyed_notifiers.append([&] {
        order.push_back("notifier, lines so far: " + std::to_string(log().size()));
        order.push_back(part->is_alive() ? "part alive" : "part dead");
        // Appended during the step: not called.
        owner->destroyed_notifiers.append([&] { order.push_back("late"); });
    });

    owner->destroy();
    owner->destroy();

    EXPECT_EQ(order, (std::vector<std::string>{"notifier, lines so far: 1", "part alive"}));
}

TEST_F(LifetimeTest, every_notifier_present_at_the_start_is_called_even_when_one_removes_another) {
    int calls = 0;
    auto object = make<ProbeComponent>();
    // Declared before the first notifier, which captures it by reference, and filled in only when
    // the second is appended. By the time destroy runs, it holds the real handle.
    CallbackList::Handle second = 0;
    object->destroyed_notifiers.append([&] {
        ++calls;
        object->destroyed_notifiers.remove(second);
    });
    second = object->destroyed_notifiers.append([&] { ++calls; });
    // The first notifier removes the second while the step is under way, yet both are called,
    // giving 2: the step works from the notifiers present when it began.
    object->destroy();
    EXPECT_EQ(calls, 2);
}

TEST_F(LifetimeTest, broken_preconditions_stop_with_their_messages) {
    auto dead_owner = make<ProbeComponent>();
    dead_owner->destroy();
    auto dead_component = make<ProbeComponent>();
    dead_component->destroy();
    auto owner = make<ProbeComponent>();
    auto part = make<ProbeComponent>();

    EXPECT_CONTRACT_FAILURE(dead_owner->attach_component(part), "The entity/system must be alive.");
    EXPECT_CONTRACT_FAILURE(owner->attach_component(dead_component), "The component must be alive.");
    // The part was never attached here, which would do nothing on a live owner; on a dead one the
    // check of the owner comes first.
    EXPECT_CONTRACT_FAILURE(dead_owner->detach_component(*part), "The entity/system must be alive.");
}

TEST_F(LifetimeTest, a_system_logs_its_start_stop_and_destruction) {
    auto system = make<ProbeSystem>();
    system->start();
    EXPECT_TRUE(system->is_alive());
    // Stopping a system also destroys it, so the log gets two lines from this one call and the
    // system is no longer alive.
    system->stop();
    EXPECT_FALSE(system->is_alive());
    EXPECT_EQ(log(), (std::vector<std::string>{"System ProbeSystem started", "System ProbeSystem stopped",
                                               "Destroying <System ProbeSystem>"}));
}

TEST_F(LifetimeTest, a_destroyed_object_stays_valid_while_its_own_notifier_runs) {
    // The only strong reference is dropped inside the notifier; the protector of the
    // destruction step keeps the object alive until the step ends (ASan checks this).
    auto holder = std::make_shared<RefPtr<ProbeComponent>>(make<ProbeComponent>());
    // The plain pointer is needed because the holder is empty once the notifier has run. It must
    // not be used after destroy returns, as the object may be gone by then.
    auto* raw = holder->ptr();
    raw->destroyed_notifiers.append([holder] { holder->clear(); });
    // This variable holds a reference of its own, so the part can still be asked after its owner
    // is freed.
    auto part = raw->attach_component(make<ProbeComponent>());
    raw->destroy();
    EXPECT_TRUE(part->is_destroyed());
}

TEST_F(LifetimeTest, memory_goes_with_the_last_reference_and_weak_references_see_it) {
    WeakPtr<HasLifetime> weak_owner;
    WeakPtr<HasLifetime> weak_part;
    {
        auto owner = make<ProbeComponent>();
        auto part = owner->attach_component(make<ProbeComponent>());
        weak_owner = WeakPtr<HasLifetime>(owner.ptr());
        weak_part = WeakPtr<HasLifetime>(part.ptr());
        owner->destroy();
        // The object is destroyed but owner still refers to it, so its memory remains and the weak
        // reference holds.
        EXPECT_TRUE(weak_owner);
    }
    EXPECT_FALSE(weak_owner);
    // The part stays in the destroyed owner's set, so it is freed only if the owner is. Both being
    // gone shows that the two don't keep each other alive.
    EXPECT_FALSE(weak_part);
}

} // namespace
} // namespace vorlix
