#pragma once

// Entities and the world that holds the ones in play. The world owns each entity from
// spawn to destroy and files it under every class it counts as, for lookups by type.

#include "engine/core/vector2.h"
#include "engine/systems/base.h"

#include <type_traits>

namespace vorlix {

class VorlixSprite;

class Entity : public virtual HasLifetime {
    VORLIX_OBJECT(Entity, HasLifetime)
public:
    ~Entity() override;

    // The stored position itself: changing its x or y moves the entity.
    Vector2& position() { return m_position; }
    Vector2 const& position() const { return m_position; }
    void set_position(Vector2 position) { m_position = position; }

    int const id;
    // Ids are given at construction across all entity classes and never reused.
    static inline int next_id = 0;

    std::string to_string() const override;

    // Destroys the entity through the world if it is alive.
    void destroy();
    // Called by the world only.
    void notify_spawned();
    void notify_destroyed();
    // The entity's ENTITY-phase work: its _tick, then its components' entity ticks.
    void run_tick();
    // Shows a sprite without attaching it.
    void show_sprite(VorlixSprite& sprite);

    virtual void _spawned() {}
    virtual void _tick() {}
    virtual void _destroyed() {}

protected:
    Entity();

private:
    Vector2 m_position;
};

// A component that receives its entity's tick.
class EntityCompatibleComponent : public Component {
    VORLIX_OBJECT(EntityCompatibleComponent, Component)
public:
    // The entity this component was attached to; never cleared.
    Entity* attached_entity() const { return m_attached_entity.ptr(); }

    void notify_entity_tick(Entity& entity);
    void report_attachment(HasLifetime& target) override;
    virtual void _entity_tick(Entity&) {}

    EntityCompatibleComponent* as_entity_compatible() override { return this; }

protected:
    EntityCompatibleComponent() = default;

private:
    WeakPtr<Entity> m_attached_entity;
};

// A component that may only be attached to an entity.
class EntityComponent : public EntityCompatibleComponent {
    VORLIX_OBJECT(EntityComponent, EntityCompatibleComponent)
public:
    void report_attachment(HasLifetime& target) override;

protected:
    EntityComponent() = default;
};

// What a lookup by T gives: a reference to T, or to the entity itself when T is a mix-in
// that cannot be held on its own.
template <typename T>
using EntityRef = std::conditional_t<std::is_base_of_v<RefCounted, T>, RefPtr<T>, RefPtr<Entity>>;

class WorldSystem final : public System {
    VORLIX_OBJECT(WorldSystem, System)
public:
    // The spawned entities, in spawn order.
    std::vector<RefPtr<Entity>> entities;

    // The entity, or null when it was already spawned.
    template <typename T> RefPtr<T> spawn_entity(RefPtr<T> entity) {
        return spawn(*entity) ? entity : nullptr;
    }
    void destroy_entity(Entity& entity);

    // A new list of all spawned entities, in spawn order.
    std::vector<RefPtr<Entity>> get_entities() const { return entities; }
    // A new list of the entities filed under T, in spawn order.
    template <typename T> std::vector<EntityRef<T>> get_entities() const {
        std::vector<EntityRef<T>> result;
        if (auto const* filed = filed_under(typeid(T))) {
            result.reserve(filed->size());
            for (auto const& entity : *filed)
                result.push_back(as<T>(entity));
        }
        return result;
    }
    // How many entities are filed under the class, without copying them.
    std::size_t count_entities(std::type_index type) const {
        auto const* filed = filed_under(type);
        return filed ? filed->size() : 0;
    }
    // The only entity filed under T, or null; two or more break the contract.
    template <typename T> EntityRef<T> get_single_entity() const {
        auto const* filed = filed_under(typeid(T));
        if (!filed || filed->empty())
            return nullptr;
        if (filed->size() > 1)
            too_many_entities();
        return as<T>(filed->front());
    }

private:
    template <typename T> static EntityRef<T> as(RefPtr<Entity> const& entity) {
        if constexpr (std::is_base_of_v<RefCounted, T>)
            return EntityRef<T>(dynamic_cast<T*>(entity.ptr()));
        else
            return entity;
    }

    bool spawn(Entity& entity);
    std::vector<RefPtr<Entity>> const* filed_under(std::type_index type) const;
    [[noreturn]] static void too_many_entities();

    std::unordered_map<std::type_index, std::vector<RefPtr<Entity>>> m_entities_per_type;
};

} // namespace vorlix
