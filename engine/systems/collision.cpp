#include "engine/systems/collision.h"

#include "engine/core/contract.h"
#include "engine/game.h"
#include "engine/systems/rendering.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace vorlix {

ClassList const& ReactsToCollisions::static_classes() {
    static ClassList const list{std::type_index(typeid(ReactsToCollisions))};
    return list;
}

CollisionHitBox::CollisionHitBox(bool follow_sprite_rect_, bool draw_box_, Vector2 margin_)
    : follow_sprite_rect(follow_sprite_rect_), draw_box(draw_box_), margin(margin_) {}

CollisionHitBox::~CollisionHitBox() {
    // Contacts are cleared when a box leaves the system; this only matters for boxes
    // that go with the system itself, so that no partner keeps a dangling pointer.
    for (auto* partner : ongoing_collisions)
        std::erase(partner->ongoing_collisions, this);
}

void CollisionHitBox::set_rect(Rect rect) {
    m_rect = rect;
    rect_set = true;
    ++s_rect_writes;
}

bool CollisionHitBox::in_contact_with(CollisionHitBox const& other) const {
    return std::find(ongoing_collisions.begin(), ongoing_collisions.end(), &other) !=
           ongoing_collisions.end();
}

RefPtr<CollisionListener> CollisionHitBox::react_on_collide(std::function<void(Entity&)> callback) {
    Entity* entity = attached_entity();
    verify(entity != nullptr && attached_to() == entity, "The hit box must be attached to an entity.");
    RefPtr<Entity> const protector(entity);
    auto listener = attach_component(make<CollisionListener>(std::move(callback)));
    entity->attach_component(listener);
    return listener;
}

void CollisionHitBox::notify_collision(CollisionHitBox& other) {
    // A reaction may destroy either entity and drop the world's reference to it.
    RefPtr<Entity> const entity(attached_entity());
    RefPtr<Entity> const other_entity(other.attached_entity());
    if (!other_entity)
        return;
    if (auto* reacts = dynamic_cast<ReactsToCollisions*>(entity.ptr()))
        reacts->notify_on_collide(*other_entity);
    // Listeners are taken first: a callback may change this box's component set.
    std::vector<RefPtr<CollisionListener>> listeners;
    for (auto const& component : components()) {
        if (auto* listener = dynamic_cast<CollisionListener*>(component.ptr()))
            listeners.emplace_back(listener);
    }
    for (auto const& listener : listeners)
        listener->call(*other_entity);
}

void CollisionHitBox::draw_debug_box() const {
    constexpr int thickness = 2;
    Color const color = ongoing_collisions.empty() ? Color{255, 0, 0} : Color{128, 0, 128};
    int const x = std::min(m_rect.x, m_rect.right());
    int const y = std::min(m_rect.y, m_rect.bottom());
    int const w = std::abs(m_rect.w);
    int const h = std::abs(m_rect.h);
    if (w == 0 || h == 0)
        return;
    // Inside the rectangle, so the outline marks exactly the pixels that can collide.
    int const tw = std::min(thickness, w);
    int const th = std::min(thickness, h);
    Surface& screen = game().platform().screen();
    screen.fill_rect({x, y, w, th}, color);
    screen.fill_rect({x, y + h - th, w, th}, color);
    screen.fill_rect({x, y, tw, h}, color);
    screen.fill_rect({x + w - tw, y, tw, h}, color);
}

void CollisionHitBox::_entity_tick(Entity& entity) {
    if (follow_sprite_rect && !rect_set) {
        auto const sprite = entity.get_component<VorlixSprite>();
        if (sprite && sprite->rect != m_rect)
            set_rect(sprite->rect.inflate(margin.x, margin.y));
    }
    if (rect_set) {
        game().collision->refresh_hit_box(*this);
        rect_set = false;
    }
    if (draw_box)
        game().renderer->queue_rendering_action(
            [box = RefPtr<CollisionHitBox>(this)] { box->draw_debug_box(); });
}

void CollisionHitBox::_attached(HasLifetime&) {
    game().collision->report_hit_box_added(*this);
}

void CollisionHitBox::_destroyed() {
    game().collision->report_hit_box_destroyed(*this);
}

bool HitBoxSet::contains(CollisionHitBox const& box) const {
    std::size_t const index = box.m_set_index[m_slot];
    return index < m_members.size() && m_members[index].ptr() == &box;
}

bool HitBoxSet::insert(CollisionHitBox& box) {
    if (contains(box))
        return false;
    box.m_set_index[m_slot] = m_members.size();
    m_members.emplace_back(&box);
    return true;
}

bool HitBoxSet::erase(CollisionHitBox& box) {
    if (!contains(box))
        return false;
    std::size_t const index = box.m_set_index[m_slot];
    RefPtr<CollisionHitBox> const removed = std::move(m_members[index]);
    if (index + 1 != m_members.size()) {
        m_members[index] = std::move(m_members.back());
        m_members[index]->m_set_index[m_slot] = index;
    }
    m_members.pop_back();
    box.m_set_index[m_slot] = std::numeric_limits<std::size_t>::max();
    return true;
}

// The rectangles of all registered boxes, flat and in the order of `all_hitboxes`, and
// optionally a uniform grid over them. Kept between passes to reuse its memory.
struct CollisionSystem::Snapshot {
    // A rectangle as its corners; empty ones get corners that overlap nothing.
    struct Extent {
        int x0, y0, x1, y1;
    };
    struct CellRange {
        int c0, r0, c1, r1;
    };
    // A box as listed in a cell: a copy of what the scan reads, so that a cell is read in
    // one sweep.
    struct Member {
        Extent extent;
        std::uint32_t index;
        int c0, r0;
    };

    static Extent extent_of(Rect const& rect) {
        if (rect.w == 0 || rect.h == 0)
            return {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        return {std::min(rect.x, rect.right()), std::min(rect.y, rect.bottom()),
                std::max(rect.x, rect.right()), std::max(rect.y, rect.bottom())};
    }
    // The same test as Rect::colliderect.
    static bool overlaps(Extent const& a, Extent const& b) {
        return (a.x0 < b.x1) & (a.y0 < b.y1) & (a.x1 > b.x0) & (a.y1 > b.y0);
    }

    void take(HitBoxSet const& boxes) {
        extents.resize(boxes.size());
        for (std::size_t i = 0; i < boxes.size(); ++i)
            extents[i] = extent_of(boxes[i].rect());
        rect_writes = CollisionHitBox::s_rect_writes;
        has_grid = false;
    }

    // Sorts the boxes into cells about the size of an average box. Gives up when the
    // boxes are too large for a grid to sort them apart.
    bool build_grid() {
        has_grid = false;
        long long min_x = LLONG_MAX, min_y = LLONG_MAX, max_x = LLONG_MIN, max_y = LLONG_MIN;
        long long total_w = 0, total_h = 0, counted = 0;
        for (auto const& e : extents) {
            if (e.x0 >= e.x1)
                continue;
            min_x = std::min<long long>(min_x, e.x0);
            min_y = std::min<long long>(min_y, e.y0);
            max_x = std::max<long long>(max_x, e.x1);
            max_y = std::max<long long>(max_y, e.y1);
            total_w += static_cast<long long>(e.x1) - e.x0;
            total_h += static_cast<long long>(e.y1) - e.y0;
            ++counted;
        }
        if (counted < 2)
            return false;
        long long cell = std::max<long long>(16, std::max(total_w, total_h) / counted);
        long long const max_cells = 4 * counted + 16;
        long long cols = 0, rows = 0;
        while (true) {
            cols = (max_x - min_x - 1) / cell + 1;
            rows = (max_y - min_y - 1) / cell + 1;
            if (cols * rows <= max_cells)
                break;
            cell *= 2;
        }
        origin_x = min_x;
        origin_y = min_y;
        cell_size = cell;
        columns = static_cast<int>(cols);
        ranges.resize(extents.size());
        cell_start.assign(static_cast<std::size_t>(cols * rows) + 1, 0);
        long long entries = 0;
        for (std::size_t i = 0; i < extents.size(); ++i) {
            auto const& e = extents[i];
            auto& range = ranges[i];
            if (e.x0 >= e.x1) {
                range = {1, 1, 0, 0};
                continue;
            }
            range = {cell_of(e.x0, origin_x), cell_of(e.y0, origin_y), cell_of(e.x1 - 1LL, origin_x),
                     cell_of(e.y1 - 1LL, origin_y)};
            for (int r = range.r0; r <= range.r1; ++r) {
                for (int c = range.c0; c <= range.c1; ++c)
                    ++cell_start[static_cast<std::size_t>(r) * columns + c + 1];
            }
            entries += static_cast<long long>(range.c1 - range.c0 + 1) * (range.r1 - range.r0 + 1);
        }
        if (entries > 16 * counted + 64)
            return false;
        for (std::size_t i = 1; i < cell_start.size(); ++i)
            cell_start[i] += cell_start[i - 1];
        members.resize(static_cast<std::size_t>(entries));
        fill.assign(cell_start.begin(), cell_start.end() - 1);
        for (std::size_t i = 0; i < extents.size(); ++i) {
            auto const& range = ranges[i];
            Member const member{extents[i], static_cast<std::uint32_t>(i), range.c0, range.r0};
            for (int r = range.r0; r <= range.r1; ++r) {
                for (int c = range.c0; c <= range.c1; ++c)
                    members[fill[static_cast<std::size_t>(r) * columns + c]++] = member;
            }
        }
        has_grid = true;
        return true;
    }

    int cell_of(long long coordinate, long long origin) const {
        return static_cast<int>((coordinate - origin) / cell_size);
    }

    std::vector<Extent> extents;
    std::uint64_t rect_writes = 0;

    bool has_grid = false;
    long long origin_x = 0;
    long long origin_y = 0;
    long long cell_size = 1;
    int columns = 0;
    std::vector<CellRange> ranges;
    // The members of cell k are members[cell_start[k] .. cell_start[k + 1]).
    std::vector<std::uint32_t> cell_start;
    std::vector<Member> members;
    std::vector<std::uint32_t> fill;
};

CollisionSystem::CollisionSystem() : m_snapshot(std::make_unique<Snapshot>()) {}

CollisionSystem::~CollisionSystem() = default;

void CollisionSystem::report_hit_box_added(CollisionHitBox& hit_box) {
    // The pass walks both sets by index; a box arriving now joins the next pass.
    if (refreshing_collisions) {
        m_deferred.emplace_back(&hit_box, true);
        return;
    }
    all_hitboxes.insert(hit_box);
    refreshed_hit_boxes.insert(hit_box);
}

void CollisionSystem::report_hit_box_destroyed(CollisionHitBox& hit_box) {
    pending_removals.emplace_back(&hit_box);
    if (!refreshing_collisions)
        take_out_pending();
}

void CollisionSystem::refresh_hit_box(CollisionHitBox& hit_box) {
    if (refreshing_collisions) {
        m_deferred.emplace_back(&hit_box, false);
        return;
    }
    // Only registered boxes: a contact must never name a box that the system does not hold.
    if (all_hitboxes.contains(hit_box))
        refreshed_hit_boxes.insert(hit_box);
}

void CollisionSystem::refresh_collisions() {
    verify(!refreshing_collisions, "The collision pass must not run inside itself.");
    refreshing_collisions = true;
    if (!refreshed_hit_boxes.empty()) {
        auto& snapshot = *m_snapshot;
        snapshot.take(all_hitboxes);
        if (refreshed_hit_boxes.size() * all_hitboxes.size() >= broad_phase_min_tests)
            snapshot.build_grid();
        // Neither set changes during the walk: arrivals and removals wait for its end.
        for (std::size_t i = 0; i < refreshed_hit_boxes.size(); ++i) {
            auto& hit_box = refreshed_hit_boxes[i];
            if (!hit_box.is_destroyed())
                test_refreshed(hit_box, snapshot);
        }
    }
    refreshed_hit_boxes.clear();
    auto const deferred = std::move(m_deferred);
    m_deferred.clear();
    for (auto const& [hit_box, added] : deferred) {
        if (hit_box->is_destroyed())
            continue;
        if (added)
            all_hitboxes.insert(*hit_box);
        if (all_hitboxes.contains(*hit_box))
            refreshed_hit_boxes.insert(*hit_box);
    }
    take_out_pending();
    refreshing_collisions = false;
}

void CollisionSystem::test_refreshed(CollisionHitBox& hit_box, Snapshot& snapshot) {
    std::size_t const self = all_hitboxes.index_of(hit_box);
    // Contacts met overlapping in this scan; when they are all of them, none can end.
    std::size_t touching = 0;
    // Meets one overlapping box; false when the reactions wrote rectangles, so that the
    // scan must start again on fresh ones.
    auto meet = [&](std::size_t index) {
        auto& other = all_hitboxes[index];
        // The contact test first: it reads only this box, which is hot.
        if (hit_box.in_contact_with(other)) {
            touching += !other.is_destroyed();
            return true;
        }
        if (other.is_destroyed())
            return true;
        on_collide(hit_box, other);
        touching += hit_box.in_contact_with(other) && !other.is_destroyed();
        if (CollisionHitBox::s_rect_writes == snapshot.rect_writes)
            return true;
        snapshot.take(all_hitboxes);
        touching = 0;
        return false;
    };
    auto scan_grid = [&] {
        auto const extent = snapshot.extents[self];
        auto const range = snapshot.ranges[self];
        for (int r = range.r0; r <= range.r1; ++r) {
            for (int c = range.c0; c <= range.c1; ++c) {
                std::size_t const cell = static_cast<std::size_t>(r) * snapshot.columns + c;
                for (auto k = snapshot.cell_start[cell]; k < snapshot.cell_start[cell + 1]; ++k) {
                    auto const& other = snapshot.members[k];
                    // One branch for the whole test, which is hard to predict: a pair
                    // sharing several cells is met only in the first of them.
                    bool const overlapping = Snapshot::overlaps(extent, other.extent);
                    int const first_column = std::max(range.c0, other.c0);
                    int const first_row = std::max(range.r0, other.r0);
                    bool const met =
                        overlapping & (other.index != self) & (first_column == c) & (first_row == r);
                    if (!met)
                        continue;
                    if (!meet(other.index))
                        return false;
                    if (hit_box.is_destroyed())
                        return true;
                }
            }
        }
        return true;
    };
    auto scan_all = [&] {
        auto const extent = snapshot.extents[self];
        for (std::size_t index = 0; index < snapshot.extents.size(); ++index) {
            if (index == self || !Snapshot::overlaps(extent, snapshot.extents[index]))
                continue;
            if (!meet(index))
                return false;
            if (hit_box.is_destroyed())
                return true;
        }
        return true;
    };
    while (!hit_box.is_destroyed() && !(snapshot.has_grid ? scan_grid() : scan_all())) {
    }
    if (hit_box.is_destroyed() || touching == hit_box.ongoing_collisions.size())
        return;
    // Contacts with boxes no longer overlapped end here, wherever those boxes are.
    for (std::size_t i = hit_box.ongoing_collisions.size(); i-- > 0;) {
        auto& other = *hit_box.ongoing_collisions[i];
        if (!other.is_destroyed() && !hit_box.rect().colliderect(other.rect()))
            clear_ongoing_collisions(hit_box, other);
    }
}

void CollisionSystem::on_collide(CollisionHitBox& hit_box, CollisionHitBox& other_hit_box) {
    if (hit_box.in_contact_with(other_hit_box))
        return;
    hit_box.ongoing_collisions.push_back(&other_hit_box);
    other_hit_box.ongoing_collisions.push_back(&hit_box);
    // The first side's reaction may destroy either entity, and with it the world's
    // reference; both must still be there for the second side.
    RefPtr<CollisionHitBox> const protector(hit_box);
    RefPtr<CollisionHitBox> const other_protector(other_hit_box);
    RefPtr<Entity> const entity(hit_box.attached_entity());
    RefPtr<Entity> const other_entity(other_hit_box.attached_entity());
    hit_box.notify_collision(other_hit_box);
    other_hit_box.notify_collision(hit_box);
}

void CollisionSystem::clear_ongoing_collisions(CollisionHitBox& hit_box, CollisionHitBox& other_hit_box) {
    std::erase(hit_box.ongoing_collisions, &other_hit_box);
    std::erase(other_hit_box.ongoing_collisions, &hit_box);
}

void CollisionSystem::remove_pending_hit_boxes() {
    // During a pass the pass itself takes them out at its end.
    if (!refreshing_collisions)
        take_out_pending();
}

void CollisionSystem::take_out_pending() {
    // The local list keeps each box alive until its contacts are cleared.
    auto const pending = std::move(pending_removals);
    pending_removals.clear();
    for (auto const& hit_box : pending) {
        all_hitboxes.erase(*hit_box);
        refreshed_hit_boxes.erase(*hit_box);
        while (!hit_box->ongoing_collisions.empty())
            clear_ongoing_collisions(*hit_box, *hit_box->ongoing_collisions.back());
    }
}

} // namespace vorlix
