/*
 * Carries an entity from spawn to destruction and ticks it in between. Spawning adds one strong
 * reference to `entities` and one to the list of each class the entity reports, then registers its
 * tick; destroying takes those references out again before the entity's own callbacks run. Lookups
 * by type read the per-class lists, while membership in `entities` decides whether a spawn or a
 * destroy does anything, so both must change together.
 */
#include "engine/systems/world.h"

#include "engine/core/contract.h"
#include "engine/game.h"
#include "engine/systems/rendering.h"
#include "engine/systems/ticking.h"

#include <algorithm>

namespace vorlix {

namespace {
void remove_first(std::vector<RefPtr<Entity>>& list, Entity const& entity) {
    auto it = std::find(list.begin(), list.end(), &entity);
    if (it != list.end())
        list.erase(it);
}
} // namespace

Entity::Entity() : id(next_id++) {}

Entity::~Entity() = default;

std::string Entity::to_string() const {
    return std::string(type_name()) + std::to_string(id);
}

void Entity::destroy() {
    if (is_alive())
        game().world->destroy_entity(*this);
}

void Entity::notify_spawned() {
    game()
        .ticking
        ->add_tick_function(
            [weak = WeakPtr<Entity>(this)] {
                // The tick function holds a weak reference, so it does not keep the entity alive
                // by itself. The strong one taken here lasts through run_tick, where _tick may
                // destroy the entity.
                if (auto entity = weak.strong_ref())
                    entity->run_tick();
            },
            TickOrder::ENTITY)
        ->attach_to(*this);
    _spawned();
}

void Entity::notify_destroyed() {
    _report_destroyed();
    _destroyed();
}

void Entity::run_tick() {
    _tick();
    // By index: an entity tick may not change this set, but a destroyed entity keeps its
    // components in it, and each of them then does nothing.
    auto const& owned = components();
    for (std::size_t i = 0; i < owned.size(); ++i) {
        RefPtr<Component> component = owned[i];
        if (auto* compatible = component->as_entity_compatible())
            compatible->notify_entity_tick(*this);
    }
}

void Entity::show_sprite(VorlixSprite& sprite) {
    game().renderer->add_sprite(sprite);
}

void EntityCompatibleComponent::notify_entity_tick(Entity& entity) {
    if (!is_destroyed())
        _entity_tick(entity);
}

void EntityCompatibleComponent::report_attachment(HasLifetime& target) {
    // Weak, because the entity already holds its components and a strong reference back would make
    // a loop.
    if (auto* entity = dynamic_cast<Entity*>(&target))
        m_attached_entity = WeakPtr<Entity>(entity);
    Component::report_attachment(target);
}

void EntityComponent::report_attachment(HasLifetime& target) {
    // Checked before the base call, so a refused target is never recorded as the attached entity.
    if (!dynamic_cast<Entity*>(&target))
        contract_failure("Can't attach a component of type " + full_type_name(typeid(*this)) +
                         " to a non-entity.");
    EntityCompatibleComponent::report_attachment(target);
}

bool WorldSystem::spawn(Entity& entity) {
    if (std::find(entities.begin(), entities.end(), &entity) != entities.end())
        return false;
    RefPtr<Entity> const strong(&entity);
    entities.push_back(strong);
    for (auto const& type : entity.classes())
        m_entities_per_type[type].push_back(strong);
    // Last, so a _spawned override already finds the entity in the world's lists.
    entity.notify_spawned();
    return true;
}

void WorldSystem::destroy_entity(Entity& entity) {
    auto it = std::find(entities.begin(), entities.end(), &entity);
    if (it == entities.end())
        return;
    // The lists may hold the last references; the entity must outlive its own destruction.
    RefPtr<Entity> const protector(&entity);
    // Unlisted before the callbacks: a destroy_entity call made from one of them finds nothing and
    // returns.
    entities.erase(it);
    for (auto const& type : entity.classes())
        remove_first(m_entities_per_type[type], entity);
    entity.notify_destroyed();
}

std::vector<RefPtr<Entity>> const* WorldSystem::filed_under(std::type_index type) const {
    auto it = m_entities_per_type.find(type);
    // A list emptied by destruction stays in the map, so callers must handle both null and an
    // empty list.
    return it == m_entities_per_type.end() ? nullptr : &it->second;
}

void WorldSystem::too_many_entities() {
    contract_failure("Il y a plus de deux entités de ce type");
}

} // namespace vorlix
