/*
 * Overridden engine hooks append one line of text each to a Journal that the caller keeps and
 * passes in by pointer, so probes sharing a journal leave their calls interleaved in the order
 * they happened. The probes do not own it: it has to outlive the last hook that writes to it,
 * which can be the one for destruction. With a null journal nothing is recorded.
 */
#pragma once

// Small test doubles that record what the engine calls on them.

#include "engine/systems/event.h"
#include "engine/systems/world.h"

#include <string>
#include <vector>

namespace vorlix::testing {

using Journal = std::vector<std::string>;

class ProbeComponent : public Component {
    VORLIX_OBJECT(ProbeComponent, Component)
public:
    explicit ProbeComponent(Journal* journal = nullptr, std::string name = "probe")
        : journal(journal), name(std::move(name)) {}

    void _attached(HasLifetime& owner) override { note("attached to " + owner.to_string()); }
    void _detached() override { note("detached"); }
    void _destroyed() override { note("destroyed"); }
    // The entry starts with the name of the probe being told and ends with the component passed
    // in.
    void _component_attached(Component& component) override {
        note("component attached " + component.to_string());
    }
    void _component_detached(Component& component) override {
        note("component detached " + component.to_string());
    }

    Journal* journal;
    std::string name;

private:
    // A probe named "a" records its detaching as "a detached", so distinct names tell probes in
    // one journal apart.
    void note(std::string const& what) {
        if (journal)
            journal->push_back(name + " " + what);
    }
};

class ProbeEntity : public Entity {
    VORLIX_OBJECT(ProbeEntity, Entity)
public:
    explicit ProbeEntity(Journal* journal = nullptr, std::string name = "entity")
        : journal(journal), name(std::move(name)) {}

    void _spawned() override { note("spawned"); }
    void _tick() override {
        note("tick");
        // Runs after the tick is noted, so entries the callback adds follow "entity tick"; it runs
        // without a journal too.
        if (on_tick)
            on_tick();
    }
    void _destroyed() override { note("destroyed"); }
    void _component_detached(Component& component) override {
        note("component detached " + component.to_string());
    }

    Journal* journal;
    std::string name;
    std::function<void()> on_tick;

private:
    void note(std::string const& what) {
        if (journal)
            journal->push_back(name + " " + what);
    }
};

// A component that receives its entity's tick.
class ProbeEntityComponent : public EntityCompatibleComponent {
    VORLIX_OBJECT(ProbeEntityComponent, EntityCompatibleComponent)
public:
    explicit ProbeEntityComponent(Journal* journal = nullptr) : journal(journal) {}
    void _entity_tick(Entity& entity) override {
        // No name field here: the entry identifies the ticking entity, not this component.
        if (journal)
            journal->push_back("entity tick of " + entity.to_string());
    }
    Journal* journal;
};

// Overrides no hooks, so it acts as a plain System under a type of its own.
class ProbeSystem : public System {
    VORLIX_OBJECT(ProbeSystem, System)
};

} // namespace vorlix::testing
