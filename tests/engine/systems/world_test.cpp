/*
 * Checks how the world files, finds, ticks and destroys entities. The tests spawn small probe
 * entities, drive them with tick(), which runs only the ENTITY tick order, and then compare world
 * queries, the log or a Journal. The probes write a line into the journal from their hooks,
 * through the pointer they were made with, so comparing journals also checks the order in which
 * the hooks ran.
 */
#include "support/game_fixture.h"
#include "support/probes.h"

namespace vorlix {
namespace {

using testing::GameFixture;
using testing::Journal;
using testing::ProbeComponent;
using testing::ProbeEntity;
using testing::ProbeEntityComponent;

// Entity classes with mix-ins, as the game combines them.
class Mixin {
public:
    // Without VORLIX_OBJECT the class list has to be written by hand. The local static is built on
    // the first call, and later calls return the same object.
    static ClassList const& static_classes() {
        static ClassList const list = make_class_list<Mixin>();
        return list;
    }
    // Also makes Mixin polymorphic, which the dynamic_cast in raw() needs to get from a Mixin
    // pointer to its entity.
    virtual ~Mixin() = default;
};

class ConsumerEntity : public Entity, public EventConsumer {
    VORLIX_OBJECT(ConsumerEntity, Entity, EventConsumer)
};

class MixedEntity : public Entity, public Mixin {
    VORLIX_OBJECT(MixedEntity, Entity, Mixin)
};

// Names only ConsumerEntity as its base, so finding it under EventConsumer shows that filing
// follows the whole chain of bases.
class DerivedEntity : public ConsumerEntity {
    VORLIX_OBJECT(DerivedEntity, ConsumerEntity)
};

class WorldTest : public GameFixture {
protected:
    WorldSystem& world() { return *the_game().world; }
    void tick() { the_game().ticking->run_ticks(TickOrder::ENTITY); }
};

// Brings lists of different element types to one comparable type. Mixin does not derive from
// Entity, so the cast must go through the complete object at run time; an object that is no entity
// would give null. The pointers returned own nothing.
template <typename T> std::vector<Entity*> raw(std::vector<RefPtr<T>> const& list) {
    std::vector<Entity*> result;
    for (auto const& item : list)
        result.push_back(dynamic_cast<Entity*>(item.ptr()));
    return result;
}

TEST_F(WorldTest, the_type_index_files_every_base_and_mixin) {
    auto consumer = world().spawn_entity(make<ConsumerEntity>());
    auto mixed = world().spawn_entity(make<MixedEntity>());
    auto derived = world().spawn_entity(make<DerivedEntity>());
    auto plain = world().spawn_entity(make<ProbeEntity>());

    struct Case {
        char const* type;
        std::vector<Entity*> got;
        std::vector<Entity*> expected;
    };
    // Vector equality includes the order, so each expected list follows the order of spawning.
    std::vector<Case> const cases{
        {"Entity",
         raw(world().get_entities<Entity>()),
         {consumer.ptr(), mixed.ptr(), derived.ptr(), plain.ptr()}},
        {"HasLifetime",
         raw(world().get_entities<HasLifetime>()),
         {consumer.ptr(), mixed.ptr(), derived.ptr(), plain.ptr()}},
        {"EventConsumer", raw(world().get_entities<EventConsumer>()), {consumer.ptr(), derived.ptr()}},
        {"ConsumerEntity", raw(world().get_entities<ConsumerEntity>()), {consumer.ptr(), derived.ptr()}},
        {"DerivedEntity", raw(world().get_entities<DerivedEntity>()), {derived.ptr()}},
        {"Mixin", raw(world().get_entities<Mixin>()), {mixed.ptr()}},
        {"never filed", raw(world().get_entities<ProbeComponent>()), {}},
        {"all", raw(world().get_entities()), {consumer.ptr(), mixed.ptr(), derived.ptr(), plain.ptr()}},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.type);
        EXPECT_EQ(test.got, test.expected);
    }
    // The count takes in derived classes: one ConsumerEntity plus one DerivedEntity.
    EXPECT_EQ(world().count_entities(typeid(ConsumerEntity)), 2u);
    EXPECT_EQ(world().count_entities(typeid(Mixin)), 1u);
    EXPECT_EQ(world().count_entities(typeid(ProbeComponent)), 0u);

    // Destroying removes the entity from every list it was filed under.
    derived->destroy();
    EXPECT_EQ(raw(world().get_entities<EventConsumer>()), (std::vector<Entity*>{consumer.ptr()}));
    EXPECT_TRUE(world().get_entities<DerivedEntity>().empty());
    EXPECT_EQ(world().get_entities<HasLifetime>().size(), 3u);
}

TEST_F(WorldTest, spawning_twice_returns_null_and_ticks_once) {
    Journal journal;
    auto entity = make<ProbeEntity>(&journal);
    EXPECT_EQ(world().spawn_entity(entity), entity);
    EXPECT_EQ(world().spawn_entity(entity), nullptr);
    tick();
    // The refused second spawn leaves no trace: the hook ran once and the entity has one tick per
    // pass.
    EXPECT_EQ(journal, (Journal{"entity spawned", "entity tick"}));
    EXPECT_EQ(world().entities.size(), 1u);
}

TEST_F(WorldTest, destroying_twice_logs_and_calls_the_hook_once) {
    Journal journal;
    auto entity = world().spawn_entity(make<ProbeEntity>(&journal));
    // With the log emptied here, front() below is the first line that destroying writes.
    log().clear();
    entity->destroy();
    // Takes the direct route through the world, between two calls on the entity, so both routes
    // are checked against a repeat.
    world().destroy_entity(*entity);
    entity->destroy();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "entity destroyed"), 1);
    EXPECT_EQ(log().front(), "Destroying ProbeEntity" + std::to_string(entity->id));
    EXPECT_EQ(std::count_if(log().begin(), log().end(),
                            [](auto const& line) { return line.starts_with("Destroying ProbeEntity"); }),
              1);
}

TEST_F(WorldTest, an_entity_never_spawned_cannot_be_destroyed_and_keeps_its_components) {
    auto entity = make<ProbeEntity>();
    auto part = entity->attach_component(make<ProbeComponent>());
    entity->destroy();
    // Outside the world destroy() does nothing and logs nothing, so the entity and its attached
    // component both stay alive.
    EXPECT_TRUE(entity->is_alive());
    EXPECT_TRUE(part->is_alive());
    EXPECT_TRUE(log().empty());
}

TEST_F(WorldTest, an_entity_spawned_in_a_tick_ticks_in_the_same_pass) {
    Journal journal;
    auto spawner = world().spawn_entity(make<ProbeEntity>(&journal, "spawner"));
    bool spawned = false;
    spawner->on_tick = [&] {
        // std::exchange returns the old flag, so only the first tick spawns a child. Without it
        // the spawner would add another child at every tick.
        if (!std::exchange(spawned, true))
            world().spawn_entity(make<ProbeEntity>(&journal, "child"));
    };
    tick();
    EXPECT_EQ(journal, (Journal{"spawner spawned", "spawner tick", "child spawned", "child tick"}));
}

TEST_F(WorldTest, an_entity_destroying_itself_in_its_tick_skips_its_component_ticks) {
    Journal journal;
    auto entity = world().spawn_entity(make<ProbeEntity>(&journal));
    entity->attach_component(make<ProbeEntityComponent>(&journal));
    tick();
    // The component's line comes last, so it ticks after its entity. The second half relies on
    // that order: a destroy in on_tick happens before the component's turn.
    EXPECT_EQ(journal.back(), "entity tick of ProbeEntity" + std::to_string(entity->id));

    // Capturing by reference keeps the entity from holding a counted pointer to itself.
    entity->on_tick = [&] { entity->destroy(); };
    journal.clear();
    tick();
    EXPECT_EQ(journal, (Journal{"entity tick", "entity destroyed"}));
    // The entry outlives the pass in which its entity died and is dropped during the next one.
    EXPECT_EQ(the_game().ticking->entries(TickOrder::ENTITY).size(), 1u);
    tick();
    EXPECT_TRUE(the_game().ticking->entries(TickOrder::ENTITY).empty());
}

TEST_F(WorldTest, destroying_everything_while_walking_a_copy) {
    for (int i = 0; i < 3; ++i)
        world().spawn_entity(make<ProbeEntity>());
    RefPtr<ProbeEntity> late;
    // The loop walks a copy, so the entity spawned in its first round is not visited. On the live
    // list it would be reached and destroyed too, and the final list would be empty.
    for (auto const& entity : world().get_entities()) {
        entity->destroy();
        if (!late)
            late = world().spawn_entity(make<ProbeEntity>());
    }
    EXPECT_EQ(raw(world().get_entities()), (std::vector<Entity*>{late.ptr()}));
}

TEST_F(WorldTest, the_entity_leaves_the_lists_before_its_notifiers_run) {
    auto entity = world().spawn_entity(make<ProbeEntity>());
    // A value the world cannot return here, so a final 0 proves that the notifier ran.
    std::size_t seen = 99;
    entity->destroyed_notifiers.append([&] {
        seen = world().get_entities().size();
        world().destroy_entity(*entity); // ignored: already out of the world
    });
    entity->destroy();
    EXPECT_EQ(seen, 0u);
}

TEST_F(WorldTest, get_single_entity) {
    EXPECT_EQ(world().get_single_entity<ProbeEntity>(), nullptr);
    auto first = world().spawn_entity(make<ProbeEntity>());
    // One match is returned as it is; a second entity of the type makes the same call a contract
    // failure.
    EXPECT_EQ(world().get_single_entity<ProbeEntity>(), first);
    world().spawn_entity(make<ProbeEntity>());
    EXPECT_CONTRACT_FAILURE(world().get_single_entity<ProbeEntity>(),
                            "Il y a plus de deux entités de ce type");
}

TEST_F(WorldTest, ids_follow_construction_order_across_classes) {
    auto a = make<ProbeEntity>();
    auto b = make<ConsumerEntity>();
    auto c = make<ProbeEntity>();
    // Ids are compared relative to the first one, because the counter is static and may have
    // advanced before this test.
    EXPECT_EQ(b->id, a->id + 1);
    EXPECT_EQ(c->id, a->id + 2);
    EXPECT_EQ(Entity::next_id, c->id + 1);
    EXPECT_EQ(b->to_string(), "ConsumerEntity" + std::to_string(b->id));
}

TEST_F(WorldTest, position_is_the_stored_vector_itself) {
    auto entity = make<ProbeEntity>();
    EXPECT_EQ(entity->position(), Vector2(0, 0));
    Vector2 given{3, 4};
    entity->set_position(given);
    // Changing the caller's vector must not move the entity, while writing through the reference
    // from position() must: 3 + 5 gives 8.
    given.x = 100;
    EXPECT_EQ(entity->position(), Vector2(3, 4));
    Vector2& stored = entity->position();
    stored.x += 5;
    EXPECT_EQ(entity->position(), Vector2(8, 4));
}

TEST_F(WorldTest, entity_compatible_components_know_their_entity) {
    Journal journal;
    auto entity = world().spawn_entity(make<ProbeEntity>());
    auto on_entity = entity->attach_component(make<ProbeEntityComponent>(&journal));
    auto holder = make<ProbeComponent>();
    auto on_component = holder->attach_component(make<ProbeEntityComponent>(&journal));

    EXPECT_EQ(on_entity->attached_entity(), entity.ptr());
    EXPECT_EQ(on_component->attached_entity(), nullptr);
    entity->detach_component(*on_entity);
    // Detaching does not reset the attached entity, yet it does stop the ticks, as the empty
    // journal shows.
    EXPECT_EQ(on_entity->attached_entity(), entity.ptr());
    tick();
    EXPECT_TRUE(journal.empty());
}

class EntityOnlyComponent : public EntityComponent {
    VORLIX_OBJECT(EntityOnlyComponent, EntityComponent)
};

TEST_F(WorldTest, contracts_of_the_world) {
    auto entity = world().spawn_entity(make<ProbeEntity>());
    // Unlike a second spawn of a living entity, which returns null, spawning a destroyed one
    // breaks a contract.
    entity->destroy();
    EXPECT_CONTRACT_FAILURE(world().spawn_entity(entity), "The entity/system must be alive.");

    auto holder = make<ProbeComponent>();
    // The expected message holds the full type name, so renaming the class or moving it to another
    // namespace changes the text.
    EXPECT_CONTRACT_FAILURE(
        holder->attach_component(make<EntityOnlyComponent>()),
        "Can't attach a component of type vorlix::(anonymous namespace)::EntityOnlyComponent "
        "to a non-entity.");
}

} // namespace
} // namespace vorlix
