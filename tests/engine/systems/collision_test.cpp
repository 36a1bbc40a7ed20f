/*
 * Checks how overlapping hit boxes are found and told to their entities, either over real frames
 * or by driving the collision system by hand. Bodies write each contact into a journal, which the
 * tests compare, often together with the boxes' ongoing collisions, with expected values. By hand,
 * a rectangle is written, the box gets its entity tick, which queues it for testing, and then one
 * pass runs. Some tests repeat their scene with different broad phase thresholds, because the
 * outcome must not depend on them. The random scenes are compared with a small model of the rules.
 */
#include "support/game_fixture.h"

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vorlix {
namespace {

using testing::GameFixture;
using Journal = std::vector<std::string>;

// Declared ahead because Body calls it, while its definition needs the complete Body for the cast.
std::string name_of(Entity const& entity);

// A moving box with a picture and a hit box, which writes every contact it is told of
// into a journal, prefixed with the frame number when real frames run.
class Body : public Entity, public ReactsToCollisions {
    VORLIX_OBJECT(Body, Entity, ReactsToCollisions)
public:
    // The rectangle only places and sizes the sprite. The hit box starts empty and gets its
    // rectangle from a tick or from a write by the test. The journal is not owned and must outlive
    // every contact the body is told of.
    Body(std::string name_, Rect rect, Journal* journal_, Vector2 velocity_ = {}, bool draw_box = false)
        : name(std::move(name_)), velocity(velocity_), journal(journal_) {
        set_position({static_cast<double>(rect.x), static_cast<double>(rect.y)});
        auto image = Surface::create(rect.w, rect.h);
        image->fill({0, 255, 0});
        sprite = attach_component(make_sprite(image, position()));
        hit_box = attach_component(make<CollisionHitBox>(true, draw_box));
    }

    std::string const name;
    Vector2 velocity;
    // After this many ticks the body turns back.
    int turn_after = -1;
    // Runs after the journal entry is written, so a contact is on record even when the reaction
    // destroys one or both entities.
    std::function<void(Body& self, Entity& other)> reaction;
    Journal* journal;
    RefPtr<VorlixSprite> sprite;
    RefPtr<CollisionHitBox> hit_box;

    void _tick() override {
        // The tick count starts at 0, so -1 never matches. With 4, ticks 0 to 3 move forward and
        // tick 4 flips the velocity before moving: at 10 pixels per tick, x goes 10, 20, 30, 40,
        // 30.
        if (m_ticks++ == turn_after)
            velocity = velocity * -1;
        position() += velocity;
    }
    void _on_collide(Entity& other) override {
        // The started count already includes the running frame, so subtracting 1 gives frame
        // numbers from 0. Passes called directly, before any frame has started, write entries
        // without a prefix.
        auto& platform = static_cast<ScriptedPlatform&>(game().platform());
        std::string const frame =
            platform.frames_started() > 0 ? std::to_string(platform.frames_started() - 1) + " " : "";
        journal->push_back(frame + name + "<-" + name_of(other));
        if (reaction)
            reaction(*this, other);
    }

private:
    int m_ticks = 0;
};

// An entity that takes no part in collisions by itself.
class Plain : public Entity {
    VORLIX_OBJECT(Plain, Entity)
};

// A component that is not an entity, needed to show that a hit box refuses such an owner.
class Holder : public Component {
    VORLIX_OBJECT(Holder, Component)
};

std::string name_of(Entity const& entity) {
    // Entities other than Body have no name member, so they appear in the journal under their
    // to_string() text.
    if (auto const* body = dynamic_cast<Body const*>(&entity))
        return body->name;
    return entity.to_string();
}

class CollisionTest : public GameFixture {
protected:
    CollisionSystem& collision() { return *the_game().collision; }
    WorldSystem& world() { return *the_game().world; }

    // The world keeps the spawned body, so a test may drop the returned pointer and hold only a
    // weak one. With an empty rectangle the body has an empty sprite, and the test sets the box
    // through place().
    RefPtr<Body> spawn(std::string name, Rect rect, Vector2 velocity = {}) {
        return world().spawn_entity(make<Body>(std::move(name), rect, &journal, velocity));
    }
    // Writes a rectangle from outside and lets the entity's tick hand it to the system.
    void place(Body& body, Rect rect) {
        // Both calls are needed. The write alone changes what other boxes meet but does not queue
        // this one; the tick queues it, even when the rectangle is the same as before.
        body.hit_box->set_rect(rect);
        body.hit_box->notify_entity_tick(body);
    }
    void pass() { collision().refresh_collisions(); }

    Journal journal;
};

// Pairs as "A-B" with A < B, sorted: the contacts seen from every box.
std::vector<std::string> contacts_of(std::vector<RefPtr<Body>> const& bodies) {
    std::vector<std::string> pairs;
    for (auto const& body : bodies) {
        // Each box's own list is read, so a contact known to both sides gives two entries, "A-B"
        // and "B-A". An entry missing on one side therefore shows up as a difference.
        for (auto const* other : body->hit_box->ongoing_collisions) {
            // Works only while each partner's box is attached to a Body, because the cast result
            // is used directly.
            auto const& other_name = dynamic_cast<Body*>(other->attached_entity())->name;
            pairs.push_back(body->name + "-" + other_name);
        }
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

TEST_F(CollisionTest, an_entity_reacting_to_collisions_is_filed_under_the_mixin) {
    auto body = spawn("A", {0, 0, 10, 10});
    EXPECT_EQ(Body::static_classes(),
              (ClassList{typeid(Body), typeid(Entity), typeid(HasLifetime), typeid(ReactsToCollisions)}));
    auto reacting = world().get_entities<ReactsToCollisions>();
    ASSERT_EQ(reacting.size(), 1u);
    // The lookup hands back the mixin part of the object, so it is cast to Body before the
    // pointers are compared.
    EXPECT_EQ(dynamic_cast<Body*>(reacting.front().ptr()), body.ptr());
}

// Real frames: the hit box takes its sprite's rectangle in the ENTITY phase, before the
// sprite moves there in PRE_RENDER, so a pass tests where the pictures were last drawn.
TEST_F(CollisionTest, contacts_are_found_one_frame_after_the_pictures_overlap) {
    // One body of a case. The defaults describe a spawned body that never turns back, so most rows
    // give only a name, rectangle and velocity.
    struct Part {
        char const* name;
        Rect rect;
        Vector2 velocity;
        bool spawned = true;
        int turn_after = -1;
    };
    struct Case {
        char const* name;
        std::vector<Part> parts;
        Journal expected;
    };
    // Box A at x = 10k in frame k's pass when it moves 10 pixels per tick.
    std::vector<Case> const cases{
        {"moving into a box at rest: drawn overlapping in frame 2, told in 3, refreshed side first",
         {{"A", {0, 0, 10, 10}, {10, 0}}, {"B", {35, 0, 10, 10}, {}}},
         {"3 A<-B", "3 B<-A"}},
        {"moving into each other: told once",
         {{"A", {0, 0, 10, 10}, {10, 0}}, {"B", {60, 0, 10, 10}, {-10, 0}}},
         {"3 A<-B", "3 B<-A"}},
        {"overlapping at rest: told once, in the first frame",
         {{"A", {0, 0, 20, 20}, {}}, {"B", {10, 10, 20, 20}, {}}},
         {"0 A<-B", "0 B<-A"}},
        {"sliding along a shared edge: never",
         {{"A", {0, 0, 10, 10}, {0, 10}}, {"B", {10, 0, 10, 100}, {}}},
         {}},
        {"a partner never spawned keeps an empty rectangle: never",
         {{"A", {0, 0, 50, 50}, {}}, {"B", {10, 10, 10, 10}, {}, false}},
         {}},
        {"passing over two boxes: one contact each",
         {{"A", {0, 0, 10, 10}, {10, 0}}, {"B", {25, 0, 10, 10}, {}}, {"C", {65, 0, 10, 10}, {}}},
         {"2 A<-B", "2 B<-A", "6 A<-C", "6 C<-A"}},
        {"back over the same box after the contact ended: told again",
         {{"A", {0, 0, 10, 10}, {10, 0}, true, 4}, {"B", {25, 0, 10, 10}, {}}},
         {"2 A<-B", "2 B<-A", "5 A<-B", "5 B<-A"}},
    };

    // Every case plays at once, each in its own band far from the others.
    std::vector<Journal> journals(cases.size());
    // Keeps the bodies outside the world alive, so that their boxes can still be read after the
    // frames. The journals are sized once beforehand, because each body holds a pointer to its
    // element.
    std::vector<RefPtr<Body>> never_spawned;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Bands lie 1000 pixels apart in y, while a body moves at most 100 pixels in the ten
        // frames, so cases cannot touch each other.
        int const band = static_cast<int>(i) * 1000;
        for (auto const& part : cases[i].parts) {
            Rect rect = part.rect;
            rect.y += band;
            auto body = make<Body>(part.name, rect, &journals[i], part.velocity);
            body->turn_after = part.turn_after;
            if (part.spawned)
                world().spawn_entity(body);
            else
                never_spawned.push_back(body);
        }
    }
    // Ten frames cover the latest expected contact, in frame 6, and leave three more in which a
    // wrongly repeated one would show. In the turning case A is at 40 in frame 4, clear of B at 25
    // to 35, and back at 30 in frame 5, which is told as a new contact.
    run_frames(10);

    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(journals[i], cases[i].expected);
    }
    ASSERT_EQ(never_spawned.size(), 1u);
    // Without a spawn no tick reaches the body, so its box never took the sprite's rectangle of 10
    // by 10.
    EXPECT_EQ(never_spawned[0]->hit_box->rect(), Rect(0, 0, 0, 0));
}

TEST_F(CollisionTest, the_entity_tick_follows_the_sprite_unless_written_from_outside) {
    auto body = spawn("A", {10, 20, 30, 40});
    auto& box = *body->hit_box;
    // The steps share one body and build on each other, so their order matters. The flag tells
    // whether the action left the box queued for the next pass.
    struct Step {
        char const* name;
        std::function<void()> action;
        Rect rect;
        bool refreshed;
    };
    // The entity's own tick path: its sprite first, then its hit box.
    auto tick = [&] { body->run_tick(); };
    std::vector<Step> const steps{
        {"a new box is empty and waits for a test", [] {}, {0, 0, 0, 0}, true},
        {"the first tick takes the sprite's rectangle", tick, {10, 20, 30, 40}, true},
        {"a tick without change asks for nothing", tick, {10, 20, 30, 40}, false},
        {"a rectangle written from outside stays for one tick",
         [&] {
             // The outside write wins over the sprite for the tick that follows it. That tick also
             // uses up the mark, so the next one returns to the sprite's rectangle.
             box.set_rect({1, 2, 3, 4});
             tick();
         },
         {1, 2, 3, 4},
         true},
        {"the tick after follows again", tick, {10, 20, 30, 40}, true},
        {"the sprite moves only in PRE_RENDER",
         [&] {
             body->position() = {100, 100};
             tick();
         },
         {10, 20, 30, 40},
         false},
        {"then the box takes it",
         [&] {
             // Does by hand the sprite update that PRE_RENDER makes in a real frame. The tick
             // after it is the first that can see the sprite at its new place.
             body->sprite->_update_dirty_state();
             tick();
         },
         {100, 100, 30, 40},
         true},
        {"a new margin waits for the sprite's rectangle to change",
         [&] {
             // Margins are totals for both sides, with fractions dropped: 10.7 counts as 10 and
             // -4.9 as -4. For the sprite at 200, 200 sized 30 by 40, the width becomes 40 and the
             // height 36, while x moves by -5 to 195 and y by 2 to 202.
             box.margin = {10.7, -4.9};
             tick();
         },
         {100, 100, 30, 40},
         false},
        {"then grows it about the centre, cut toward zero",
         [&] {
             body->position() = {200, 200};
             tick();
             body->sprite->_update_dirty_state();
             tick();
         },
         {195, 202, 40, 36},
         true},
        {"with a margin it is written in every tick", tick, {195, 202, 40, 36}, true},
        {"a box that does not follow keeps its rectangle",
         [&] {
             // The margin is cleared too, so a box that still followed would fall back to 200,
             // 200, 30, 40 and fail the check. The step before this one shows the cost of a
             // margin: the box is queued again although its rectangle did not change.
             box.follow_sprite_rect = false;
             box.margin = {};
             tick();
         },
         {195, 202, 40, 36},
         false},
    };
    for (auto const& step : steps) {
        SCOPED_TRACE(step.name);
        step.action();
        EXPECT_EQ(box.rect(), step.rect);
        // An outside write must not stay marked after the tick, or the box would never follow its
        // sprite again.
        EXPECT_FALSE(box.rect_set);
        EXPECT_EQ(collision().refreshed_hit_boxes.contains(box), step.refreshed);
        // Empties the queue, so that the flag seen in the next step comes from that step's action
        // alone.
        pass();
    }
}

TEST_F(CollisionTest, one_box_over_two_starts_two_contacts_each_told_once_to_both_sides) {
    auto a = spawn("A", {});
    auto b = spawn("B", {});
    auto c = spawn("C", {});
    // A spans x from 0 to 30. B ends at 5 and C starts at 25, so both overlap A but not each
    // other.
    place(*a, {0, 0, 30, 10});
    place(*b, {-5, 0, 10, 10});
    place(*c, {25, 5, 10, 10});
    pass();
    // Sorted because this test is about who is told and how often, not about the order. All three
    // boxes are queued, so each contact is met from both sides and still told once.
    std::sort(journal.begin(), journal.end());
    EXPECT_EQ(journal, (Journal{"A<-B", "A<-C", "B<-A", "C<-A"}));
    EXPECT_EQ(contacts_of({a, b, c}), (std::vector<std::string>{"A-B", "A-C", "B-A", "C-A"}));

    // Tested again at the same place, nothing new is told.
    journal.clear();
    // The same rectangles queue both boxes again, so the pass really tests them and stays silent
    // only because the contacts already exist.
    place(*a, {0, 0, 30, 10});
    place(*b, {-5, 0, 10, 10});
    pass();
    EXPECT_TRUE(journal.empty());
}

// A contact ends only when a pass tests one of the two boxes, even when the other one
// went far away, out of reach of any grid cell the tested box sits in.
TEST_F(CollisionTest, a_contact_ends_only_in_a_pass_that_tests_one_of_the_two) {
    // The largest threshold is never reached, so boxes are compared plainly; 0 always uses the
    // grid. Both must give the same journal.
    for (std::size_t min_tests : {std::size_t(-1), std::size_t(0)}) {
        SCOPED_TRACE(min_tests == 0 ? "with the grid" : "plain");
        collision().broad_phase_min_tests = min_tests;
        journal.clear();
        auto a = spawn("A", {});
        auto b = spawn("B", {});
        auto c = spawn("C", {});
        // C stands apart from the others and later gives the pass something to test that concerns
        // neither A nor B.
        place(*c, {500, 500, 10, 10});
        struct Step {
            char const* name;
            std::function<void()> action;
            Journal told;
            bool in_contact;
        };
        std::vector<Step> const steps{
            {"overlap starts the contact",
             [&] {
                 place(*a, {0, 0, 10, 10});
                 place(*b, {5, 0, 10, 10});
             },
             {"A<-B", "B<-A"},
             true},
            {"B written far away but not tested",
             [&] {
                 // Only set_rect, without the tick: B is not queued, so the contact stands
                 // although the rectangles no longer overlap.
                 b->hit_box->set_rect({100000, 100000, 10, 10});
             },
             {},
             true},
            {"a pass testing neither of the two",
             [&] {
                 place(*c, {510, 500, 10, 10});
             },
             {},
             true},
            {"A tested: the contact ends and nobody is told",
             [&] {
                 // A has not moved, but testing it compares it with B's rectangle as it is now,
                 // far away, and that ends the contact.
                 place(*a, {0, 0, 10, 10});
             },
             {},
             false},
            {"a new overlap is a new contact",
             [&] {
                 // Only B is queued here, so B is told first, the reverse of the order in the
                 // first step.
                 place(*b, {0, 5, 10, 10});
             },
             {"B<-A", "A<-B"},
             true},
            {"B tested far away ends it from its side",
             [&] {
                 place(*b, {-100000, 0, 10, 10});
             },
             {},
             false},
        };
        for (auto const& step : steps) {
            SCOPED_TRACE(step.name);
            journal.clear();
            step.action();
            pass();
            // Not sorted, because the order within a contact is part of what is checked: the
            // tested box's side comes first.
            EXPECT_EQ(journal, step.told);
            // A contact is kept in both boxes, so starting or ending it must change both answers
            // together.
            EXPECT_EQ(a->hit_box->in_contact_with(*b->hit_box), step.in_contact);
            EXPECT_EQ(b->hit_box->in_contact_with(*a->hit_box), step.in_contact);
        }
        // Removes the bodies from the world so that the second round starts without boxes left
        // over from the first.
        for (auto const& body : {a, b, c})
            body->destroy();
    }
}

// Like a dragon of durability 1 over two coins: it destroys the first coin it meets and
// itself; the coin is still told, and the dragon's box is skipped for the rest of the pass.
TEST_F(CollisionTest, a_reaction_destroying_both_entities_keeps_the_pass_safe) {
    // Only weak pointers are kept here. A strong one would hold the destroyed objects and make the
    // null checks at the end fail.
    WeakPtr<Body> dragon = spawn("D", {}).ptr();
    WeakPtr<Body> coins[] = {spawn("C1", {}).ptr(), spawn("C2", {}).ptr()};
    WeakPtr<CollisionHitBox> dragon_box = dragon->hit_box.ptr();
    WeakPtr<CollisionHitBox> coin_boxes[] = {coins[0]->hit_box.ptr(), coins[1]->hit_box.ptr()};
    place(*coins[0].ptr(), {0, 0, 20, 20});
    place(*coins[1].ptr(), {10, 0, 20, 20});
    pass();
    // The coins overlap from x 10 to 20 and have just been told of each other. Clearing leaves
    // only what the dragon causes.
    journal.clear();
    dragon->reaction = [](Body& self, Entity& other) {
        // The coin goes first, then the dragon itself, both while the pass is still working on
        // their contact.
        other.destroy();
        self.destroy();
    };
    place(*dragon.ptr(), {5, 5, 20, 20});
    pass();

    // The coins were in contact with each other before; only one of them was met.
    ASSERT_EQ(journal.size(), 2u);
    // Either coin may be met first, so the test reads from the journal which one it was and
    // derives the other as 1 - met.
    std::size_t const met = journal[0] == "D<-C1" ? 0 : 1;
    std::string const coin = met == 0 ? "C1" : "C2";
    EXPECT_EQ(journal, (Journal{"D<-" + coin, coin + "<-D"}));
    // Nothing holds the destroyed entities or their boxes any more.
    EXPECT_EQ(dragon.ptr(), nullptr);
    EXPECT_EQ(dragon_box.ptr(), nullptr);
    EXPECT_EQ(coins[met].ptr(), nullptr);
    EXPECT_EQ(coin_boxes[met].ptr(), nullptr);
    auto* survivor = coin_boxes[1 - met].ptr();
    ASSERT_NE(survivor, nullptr);
    // The survivor had a contact with the destroyed coin. It must be gone, or the list would keep
    // a pointer to a freed box.
    EXPECT_TRUE(survivor->ongoing_collisions.empty());
    EXPECT_EQ(collision().all_hitboxes.size(), 1u);
    EXPECT_TRUE(collision().all_hitboxes.contains(*survivor));
    // After the pass no removal may be left waiting and the system must no longer count itself as
    // running a pass, or later removals would not take effect at once.
    EXPECT_TRUE(collision().pending_removals.empty());
    EXPECT_FALSE(collision().refreshing_collisions);
}

TEST_F(CollisionTest, a_box_destroyed_between_passes_leaves_at_once) {
    auto a = spawn("A", {});
    auto b = spawn("B", {});
    place(*a, {0, 0, 10, 10});
    place(*b, {5, 5, 10, 10});
    pass();
    ASSERT_TRUE(b->hit_box->in_contact_with(*a->hit_box));

    // Queues A again, so that the checks below also cover its removal from the set of boxes
    // waiting for a test.
    place(*a, {1, 1, 10, 10});
    ASSERT_TRUE(collision().refreshed_hit_boxes.contains(*a->hit_box));
    a->destroy();
    // The strong pointer keeps A and its box readable after destroy(), so the test can look them
    // up in the sets they should have left.
    EXPECT_FALSE(collision().all_hitboxes.contains(*a->hit_box));
    EXPECT_FALSE(collision().refreshed_hit_boxes.contains(*a->hit_box));
    EXPECT_TRUE(a->hit_box->ongoing_collisions.empty());
    EXPECT_TRUE(b->hit_box->ongoing_collisions.empty());
    EXPECT_TRUE(collision().pending_removals.empty());
    EXPECT_TRUE(collision().all_hitboxes.contains(*b->hit_box));
}

// No caller registers a box while a pass runs; one that does joins the next pass.
TEST_F(CollisionTest, a_box_made_during_a_pass_is_tested_in_the_next_one) {
    auto a = spawn("A", {});
    auto b = spawn("B", {});
    RefPtr<Body> late;
    a->reaction = [&](Body&, Entity&) {
        // A is told of L in the second pass and reacts again, so without this guard another body
        // would be spawned then.
        if (!late) {
            late = spawn("L", {});
            // No tick is needed: a new box is queued from its registration. The rectangle overlaps
            // A and B at once, yet this pass must not report it.
            late->hit_box->set_rect({0, 0, 10, 10});
        }
    };
    place(*a, {0, 0, 10, 10});
    place(*b, {5, 5, 10, 10});
    pass();
    EXPECT_EQ(journal, (Journal{"A<-B", "B<-A"}));
    ASSERT_TRUE(late);
    EXPECT_TRUE(collision().all_hitboxes.contains(*late->hit_box));
    EXPECT_TRUE(collision().refreshed_hit_boxes.contains(*late->hit_box));

    journal.clear();
    pass();
    std::sort(journal.begin(), journal.end());
    // The contact between A and B continues and is not told again, so the entries are L's two
    // contacts seen from both sides.
    EXPECT_EQ(journal, (Journal{"A<-L", "B<-L", "L<-A", "L<-B"}));
}

// The pass reads rectangles as they are when it meets them, even when a reaction wrote one.
TEST_F(CollisionTest, a_rectangle_written_by_a_reaction_counts_for_the_rest_of_the_pass) {
    for (std::size_t min_tests : {std::size_t(-1), std::size_t(0)}) {
        SCOPED_TRACE(min_tests == 0 ? "with the grid" : "plain");
        collision().broad_phase_min_tests = min_tests;
        journal.clear();
        auto a = spawn("A", {});
        auto b = spawn("B", {});
        auto c = spawn("C", {});
        // This pass takes C out of the queue. In the next one only A and B are tested, and C can
        // only be met by them.
        place(*c, {100, 100, 10, 10});
        pass();
        // Moves C from 100, 100 to x 0 to 4, over A but left of B, which starts at x 5. A must
        // still find it later in the same pass, also when the grid was built from the old place.
        b->reaction = [&](Body&, Entity&) { c->hit_box->set_rect({0, 2, 4, 4}); };
        place(*a, {0, 0, 10, 10});
        place(*b, {5, 0, 10, 10});
        pass();
        EXPECT_EQ(journal, (Journal{"A<-B", "B<-A", "A<-C", "C<-A"}));
        EXPECT_EQ(contacts_of({a, b, c}), (std::vector<std::string>{"A-B", "A-C", "B-A", "C-A"}));
        for (auto const& body : {a, b, c})
            body->destroy();
    }
}

TEST_F(CollisionTest, listeners_hear_the_other_entity_after_the_hook) {
    auto a = spawn("A", {});
    auto plain = world().spawn_entity(make<Plain>());
    // Plain does not react to collisions, but its box is still tested, and a listener on that box
    // is the only way it hears of a contact.
    auto plain_box = plain->attach_component(make<CollisionHitBox>(true));
    auto listener = a->hit_box->react_on_collide(
        [&](Entity& other) { journal.push_back("A's listener<-" + name_of(other)); });
    // One listener, owned by both the box and its entity.
    EXPECT_EQ(a->hit_box->get_component<CollisionListener>(), listener);
    EXPECT_EQ(a->get_component<CollisionListener>(), listener);
    plain_box->react_on_collide([&](Entity& other) { journal.push_back("P<-" + name_of(other)); });

    place(*a, {0, 0, 10, 10});
    // The same two calls as in place(), which accepts only a Body.
    plain_box->set_rect({5, 5, 10, 10});
    plain_box->notify_entity_tick(*plain);
    pass();
    std::string const p = plain->to_string();
    // The order counts: A's own hook, then A's listener, and only then the other side. Plain has
    // no hook, so only its listener writes.
    EXPECT_EQ(journal, (Journal{"A<-" + p, "A's listener<-" + p, "P<-A"}));

    // Destroying the entity takes the listener with it.
    a->destroy();
    EXPECT_TRUE(listener->is_destroyed());
}

TEST_F(CollisionTest, misplaced_hit_boxes_stop_the_program) {
    auto holder = make<Holder>();
    EXPECT_CONTRACT_FAILURE(holder->attach_component(make<CollisionHitBox>(true)),
                            "Can't attach a component of type vorlix::CollisionHitBox to a non-entity.");
    EXPECT_TRUE(collision().all_hitboxes.empty());

    auto loose = make<CollisionHitBox>(true);
    EXPECT_CONTRACT_FAILURE(loose->react_on_collide([](Entity&) {}),
                            "The hit box must be attached to an entity.");
    auto body = spawn("A", {});
    // The body's member still holds the box after it is detached, so the call below reaches an
    // existing box that has no entity.
    body->detach_component(*body->hit_box);
    EXPECT_CONTRACT_FAILURE(body->hit_box->react_on_collide([](Entity&) {}),
                            "The hit box must be attached to an entity.");
}

TEST_F(CollisionTest, the_debug_outline_is_drawn_over_every_sprite) {
    auto make_body = [&](char const* name, Rect rect) {
        return world().spawn_entity(make<Body>(name, rect, &journal, Vector2{}, true));
    };
    auto alone = make_body("alone", {100, 100, 40, 40});
    auto left = make_body("left", {300, 100, 40, 40});
    auto right = make_body("right", {320, 100, 40, 40});
    auto under_ui = make_body("under", {500, 100, 40, 40});
    auto cover = make<Plain>();
    auto blue = Surface::create(80, 80);
    blue->fill({0, 0, 255});
    // The cover is not spawned; its sprite is drawn as long as this pointer holds it. It spans 480
    // to 560 in x and 80 to 160 in y, hiding the whole picture of the body under it.
    cover->attach_component(make_sprite(blue, {480, 80}, true, 0, RenderingGroup::UI));
    run_frames(1);

    // Red is the outline of a box without contact, purple that of one in contact, and green the
    // body's own picture.
    Color const red{255, 0, 0}, purple{128, 0, 128}, green{0, 255, 0};
    struct Probe {
        int x, y;
        Color expected;
    };
    // The outline is two pixels wide: for the box from 100 to 140, columns 100, 101, 138 and 139
    // are red, and 102 and 137 are green. At x 500 red shows over the UI sprite, while at 520 that
    // sprite covers the body.
    std::vector<Probe> const probes{
        {100, 100, red},    {101, 120, red},    {102, 120, green}, {137, 120, green},
        {138, 120, red},    {139, 139, red},    {120, 138, red},   {120, 137, green},
        {300, 120, purple}, {359, 120, purple}, {500, 120, red},   {520, 120, {0, 0, 255}},
    };
    auto& screen = platform().screen();
    for (auto const& probe : probes) {
        SCOPED_TRACE(std::to_string(probe.x) + "," + std::to_string(probe.y));
        Color got = screen.pixel(probe.x, probe.y);
        // Levels the alpha, so that only the colour channels decide.
        got.a = 255;
        EXPECT_EQ(got, probe.expected);
    }
}

// The pass must tell exactly what the plain rules tell: every refreshed box against every
// registered one. A small model of those rules checks both ways of running it on
// random scenes: crowded, scattered, with empty and mirrored rectangles.
TEST_F(CollisionTest, the_pass_matches_the_plain_rules_on_random_scenes) {
    struct Model {
        std::vector<Rect> rects;
        std::vector<std::size_t> refreshed;
        std::set<std::pair<std::size_t, std::size_t>> contacts;
        // Erasing an absent pair does nothing, so this check saves work and does not change the
        // model's result.
        bool touching(std::size_t a) const {
            return std::any_of(contacts.begin(), contacts.end(),
                               [a](auto const& pair) { return pair.first == a || pair.second == a; });
        }
        Journal pass(std::vector<RefPtr<Body>> const& bodies) {
            Journal told;
            for (auto a : refreshed) {
                for (std::size_t b = 0; b < rects.size(); ++b) {
                    if (a == b)
                        continue;
                    // Ordering the two indices gives a contact one key, whichever side is tested.
                    // The pair holds references to a and b, so it is valid only within this round
                    // of the loop.
                    auto const key = std::minmax(a, b);
                    if (rects[a].colliderect(rects[b])) {
                        // The insertion succeeds only for a pair not yet in contact, which is what
                        // makes each contact told once.
                        if (contacts.insert(key).second) {
                            told.push_back(bodies[a]->name + "<-" + bodies[b]->name);
                            told.push_back(bodies[b]->name + "<-" + bodies[a]->name);
                        }
                    } else if (touching(a)) {
                        contacts.erase(key);
                    }
                }
            }
            refreshed.clear();
            std::sort(told.begin(), told.end());
            return told;
        }
    };
    struct Scene {
        char const* name;
        int count;
        int spread;
        int teleport_percent;
    };
    for (auto const& scene : {Scene{"crowded", 60, 300, 0}, Scene{"scattered", 80, 3000, 10}}) {
        // The thresholds select the plain way, the grid, and a value in between. All against all
        // is 3600 pairs for 60 boxes and 6400 for 80, so 4096 lies between the full counts of the
        // two scenes.
        for (std::size_t min_tests : {std::size_t(-1), std::size_t(0), std::size_t(4096)}) {
            SCOPED_TRACE(std::string(scene.name) + " " + std::to_string(min_tests));
            collision().broad_phase_min_tests = min_tests;
            // Seeded anew for each threshold, so that every way of running the pass gets the same
            // scene.
            std::mt19937 random(1234);
            auto draw = [&](int low, int high) {
                return std::uniform_int_distribution<int>(low, high)(random);
            };
            auto random_rect = [&] {
                // About one width in ten is 0, and one in ten is then negated, which gives
                // mirrored rectangles. Heights are at least 1.
                int w = draw(0, 9) == 0 ? 0 : draw(1, 80);
                if (draw(0, 9) == 0)
                    w = -w;
                return Rect(draw(-scene.spread, scene.spread), draw(-scene.spread, scene.spread), w,
                            draw(1, 80));
            };
            Model model;
            std::vector<RefPtr<Body>> bodies;
            for (int i = 0; i < scene.count; ++i)
                bodies.push_back(spawn("B" + std::to_string(i), {}));
            model.rects.assign(bodies.size(), {});
            // New boxes wait for a test, so the model lists all of them too. Those moved in the
            // first round are listed twice, which is harmless: the second test finds the same
            // rectangles and the contact already known.
            for (std::size_t i = 0; i < bodies.size(); ++i)
                model.refreshed.push_back(i);
            for (int round = 0; round < 40; ++round) {
                SCOPED_TRACE(round);
                for (std::size_t i = 0; i < bodies.size(); ++i) {
                    if (draw(0, 99) < 30)
                        continue;
                    Rect rect = model.rects[i];
                    // Jumps far away leave contacts whose partner is out of reach, the case a grid
                    // could miss. At 0 percent, as in the crowded scene, this never happens.
                    if (draw(0, 99) < scene.teleport_percent)
                        rect = rect.move(draw(0, 1) ? 100000 : -100000, 0);
                    else if (draw(0, 9) == 0)
                        rect = random_rect();
                    else
                        rect = rect.move(draw(-15, 15), draw(-15, 15));
                    // The system and the model must get the same write and the same queueing;
                    // otherwise the comparison means nothing.
                    place(*bodies[i], rect);
                    model.rects[i] = rect;
                    model.refreshed.push_back(i);
                }
                journal.clear();
                pass();
                // Only what is told is compared, not the order, because the model sorts its
                // entries as well.
                std::sort(journal.begin(), journal.end());
                EXPECT_EQ(journal, model.pass(bodies));
                std::vector<std::string> expected_contacts;
                for (auto const& [a, b] : model.contacts) {
                    expected_contacts.push_back(bodies[a]->name + "-" + bodies[b]->name);
                    expected_contacts.push_back(bodies[b]->name + "-" + bodies[a]->name);
                }
                std::sort(expected_contacts.begin(), expected_contacts.end());
                EXPECT_EQ(contacts_of(bodies), expected_contacts);
            }
            for (auto const& body : bodies)
                body->destroy();
            // Also checks that destroying bodies with many open contacts leaves no box registered
            // for the next run.
            EXPECT_TRUE(collision().all_hitboxes.empty());
        }
    }
}

} // namespace
} // namespace vorlix
