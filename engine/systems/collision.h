#pragma once

// Rectangle-overlap collisions between hit boxes, told once per contact. Once per frame
// the pass tests every hit box whose rectangle changed against every registered one;
// a new overlap is recorded on both sides and told to both entities, the refreshed side
// first. Boxes at rest cost nothing.

#include "engine/core/rect.h"
#include "engine/core/vector2.h"
#include "engine/systems/world.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace vorlix {

// Mix-in for entities that want to hear about the start of each contact.
class ReactsToCollisions {
public:
    virtual ~ReactsToCollisions() = default;
    static ClassList const& static_classes();

    // Called by the engine only.
    void notify_on_collide(Entity& other) { _on_collide(other); }
    virtual void _on_collide(Entity&) {}
};

// Told with the other entity at the start of each contact of the hit box it is attached to.
class CollisionListener final : public Component {
    VORLIX_OBJECT(CollisionListener, Component)
public:
    explicit CollisionListener(std::function<void(Entity&)> callback) : callback(std::move(callback)) {}

    std::function<void(Entity&)> callback;

    void call(Entity& collided_with) const { callback(collided_with); }
};

class CollisionHitBox final : public EntityComponent {
    VORLIX_OBJECT(CollisionHitBox, EntityComponent)
public:
    explicit CollisionHitBox(bool follow_sprite_rect, bool draw_box = false, Vector2 margin = {});
    ~CollisionHitBox() override;

    // Copy the entity's sprite rectangle, grown by `margin` about its centre.
    bool follow_sprite_rect;
    // Outline the rectangle every frame: red alone, purple while in contact.
    bool draw_box;
    Vector2 margin;
    // The rectangle was written since the box last asked for a test.
    bool rect_set = false;
    // The boxes this one touches; symmetric. Not owning: a box leaves every partner's
    // list when it is taken out of the system, before it can go away.
    std::vector<CollisionHitBox*> ongoing_collisions;

    Rect const& rect() const { return m_rect; }
    void set_rect(Rect rect);

    bool in_contact_with(CollisionHitBox const& other) const;

    // Attaches a new listener to this box and to its entity; the box must be on an entity.
    RefPtr<CollisionListener> react_on_collide(std::function<void(Entity&)> callback);
    // Tells this side's entity and listeners about a new contact with `other`.
    void notify_collision(CollisionHitBox& other);
    void draw_debug_box() const;

    void _entity_tick(Entity& entity) override;
    void _attached(HasLifetime& attached_to) override;
    void _destroyed() override;

private:
    friend class HitBoxSet;
    friend class CollisionSystem;

    // Grows on every rectangle write, so that a pass can tell when reactions moved boxes.
    static inline std::uint64_t s_rect_writes = 0;

    Rect m_rect;
    // Where this box sits in each set of the system, as a hint for O(1) lookups.
    std::size_t m_set_index[2] = {std::numeric_limits<std::size_t>::max(),
                                  std::numeric_limits<std::size_t>::max()};
};

// A set of hit boxes held strongly, in no defined order, with constant-time membership,
// insertion and removal. Walking it by index is safe while nothing is added or removed.
class HitBoxSet {
public:
    enum Slot { ALL = 0, REFRESHED = 1 };
    explicit HitBoxSet(Slot slot) : m_slot(slot) {}

    bool contains(CollisionHitBox const& box) const;
    bool insert(CollisionHitBox& box);
    bool erase(CollisionHitBox& box);
    void clear() { m_members.clear(); }

    std::size_t size() const { return m_members.size(); }
    bool empty() const { return m_members.empty(); }
    CollisionHitBox& operator[](std::size_t index) const { return *m_members[index]; }
    auto begin() const { return m_members.begin(); }
    auto end() const { return m_members.end(); }
    // The index a member sits at.
    std::size_t index_of(CollisionHitBox const& box) const { return box.m_set_index[m_slot]; }

private:
    Slot m_slot;
    std::vector<RefPtr<CollisionHitBox>> m_members;
};

class CollisionSystem final : public System {
    VORLIX_OBJECT(CollisionSystem, System)
public:
    CollisionSystem();
    ~CollisionSystem() override;

    // The boxes to test in the next pass: new ones and those whose rectangle was set.
    HitBoxSet refreshed_hit_boxes{HitBoxSet::REFRESHED};
    // Every registered box, held while it lives.
    HitBoxSet all_hitboxes{HitBoxSet::ALL};
    bool refreshing_collisions = false;
    // Destroyed boxes waiting to be taken out.
    std::vector<RefPtr<CollisionHitBox>> pending_removals;

    // Below this many rectangle tests (refreshed × registered) a pass compares plainly;
    // from it on, the pass first sorts the boxes into a grid. 0 always uses the grid.
    std::size_t broad_phase_min_tests = 2500;

    void report_hit_box_added(CollisionHitBox& hit_box);
    void report_hit_box_destroyed(CollisionHitBox& hit_box);
    void refresh_hit_box(CollisionHitBox& hit_box);
    // The pass, once per frame.
    void refresh_collisions();
    static void on_collide(CollisionHitBox& hit_box, CollisionHitBox& other_hit_box);
    static void clear_ongoing_collisions(CollisionHitBox& hit_box, CollisionHitBox& other_hit_box);
    void remove_pending_hit_boxes();

private:
    struct Snapshot;
    void test_refreshed(CollisionHitBox& hit_box, Snapshot& snapshot);
    void take_out_pending();

    // Boxes registered (true) or refreshed (false) while a pass runs; they join the next.
    std::vector<std::pair<RefPtr<CollisionHitBox>, bool>> m_deferred;
    std::unique_ptr<Snapshot> m_snapshot;
};

} // namespace vorlix
