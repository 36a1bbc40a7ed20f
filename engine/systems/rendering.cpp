#include "engine/systems/rendering.h"

#include "engine/core/contract.h"
#include "engine/fonts.h"
#include "engine/game.h"
#include "engine/systems/ticking.h"

#include <SDL_ttf.h>
#include <algorithm>
#include <cmath>
#include <span>
#include <string>

namespace vorlix {

namespace {

// Where a sprite's image lands on the window: whole and at its own size, at the
// rectangle's top-left corner, whatever the rectangle's own size.
Rect draw_area(Sprite const& sprite) {
    if (!sprite.image)
        return {};
    return {sprite.rect.x, sprite.rect.y, sprite.image->width(), sprite.image->height()};
}

// Whether two rectangles of positive size overlap or share some of an edge.
bool meet(Rect const& a, Rect const& b) {
    return a.x <= b.right() && b.x <= a.right() && a.y <= b.bottom() && b.y <= a.bottom();
}

bool overlap(Rect const& a, Rect const& b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

// Adds `area` to a set of areas that never overlap, joining it with every area it
// overlaps, and with areas it touches when the joined rectangle wastes nothing. False,
// and the set left incomplete, as soon as one area grows beyond `max_area`: crowded
// areas snowball into boxes that cover nearly the whole window.
bool add_disjoint(std::vector<Rect>& areas, Rect area, long long max_area) {
    bool joined = true;
    while (joined) {
        joined = false;
        for (std::size_t i = 0; i < areas.size();) {
            Rect const other = areas[i];
            if (meet(area, other)) {
                Rect const both = area.union_with(other);
                if (overlap(area, other) || both.area() <= area.area() + other.area()) {
                    area = both;
                    if (area.area() > max_area)
                        return false;
                    areas[i] = areas.back();
                    areas.pop_back();
                    joined = true;
                    continue;
                }
            }
            ++i;
        }
    }
    areas.push_back(area);
    return true;
}

} // namespace

// The world group. A full repaint paints the background and every member. A partial
// repaint finds what changed since the last draw (members marked dirty, moved, resized or
// given another image, the places members left, and the areas the UI group draws over),
// joins those areas into rectangles that do not overlap, paints the background there and
// draws every member where it meets them. Each pixel of those areas goes through the same
// blends in the same order as in a full repaint, so both give the same picture.
class WorldGroup final : public LayeredGroup {
public:
    // Paints onto `screen` and returns the areas of it that changed. `overlay` are areas
    // that something draws over after this group, so they are repainted in every draw.
    std::vector<Rect> const& draw(Surface& screen, Surface const* background, bool full,
                                  std::span<Rect const> overlay) {
        Rect const bounds = screen.rect();
        if (m_screen != &screen || m_screen_size != bounds)
            full = true;
        m_screen = RefPtr<Surface>(&screen);
        m_screen_size = bounds;
        m_changed.clear();
        if (full || !find_changed_areas(bounds, overlay))
            repaint_all(screen, background);
        else
            repaint(screen, background);
        m_left_behind.clear();
        return m_changed;
    }

protected:
    void member_added(Sprite& sprite) override {
        if (sprite.dirty == 0)
            sprite.dirty = 1;
    }
    void member_removed(Sprite&, Drawn const& drawn) override { m_left_behind.push_back(drawn.area); }
    // The member now lies above or below other members than before, wherever it is drawn.
    void member_reordered(Sprite& sprite, Drawn const& drawn) override {
        m_left_behind.push_back(drawn.area);
        m_left_behind.push_back(draw_area(sprite));
    }

private:
    // A partial repaint never draws a pixel more than a full one, but finding and joining
    // its areas costs time of its own; past these it would save less than it costs.
    static constexpr long long max_areas = 400;
    static constexpr long long raw_area_percent = 75;
    // A crowd of movers covering this much leaves little to save unless large still
    // members (scenery) would otherwise be redrawn whole; and joining its areas would
    // snowball into one window-sized box anyway.
    static constexpr long long crowd_area_percent = 35;
    static constexpr long long joined_area_percent = 90;
    static constexpr long long max_member_area_tests = 100'000;

    // Fills m_changed with the areas to repaint and m_redraw with the members to draw
    // whole; false when a full repaint is the cheaper way.
    bool find_changed_areas(Rect const& bounds, std::span<Rect const> overlay) {
        m_redraw.assign(m_sprites.size(), 0);
        m_areas.clear();
        long long total = 0;
        // The area of members that stay as they are.
        long long still = 0;
        long long const limit = bounds.area() * raw_area_percent / 100;
        auto add = [&](Rect const& area) {
            Rect const visible = area.clip(bounds);
            if (visible.empty())
                return;
            total += visible.area();
            m_areas.push_back(visible);
        };
        for (std::size_t i = 0; i < m_sprites.size(); ++i) {
            Sprite const& sprite = *m_sprites[i];
            Rect const now = draw_area(sprite);
            Drawn const& drawn = m_drawn[i];
            // Beyond the mark: a member moved or given another image without it is
            // repainted all the same.
            if (sprite.dirty == 0 && now == drawn.area && sprite.image == drawn.image) {
                still += now.clip(bounds).area();
                continue;
            }
            m_redraw[i] = 1;
            // A small step leaves the old and the new place overlapping: one area.
            Rect const both = now.union_with(drawn.area);
            if (both.area() * 4 <= (now.area() + drawn.area.area()) * 5) {
                add(both);
            } else {
                add(now);
                add(drawn.area);
            }
            if (total > limit || static_cast<long long>(m_areas.size()) > max_areas)
                return false;
        }
        for (auto const& area : m_left_behind)
            add(area);
        for (auto const& area : overlay)
            add(area);
        if (total > limit || static_cast<long long>(m_areas.size()) > max_areas)
            return false;
        if (total * 100 > bounds.area() * crowd_area_percent && still * 2 < bounds.area())
            return false;

        long long const joined_limit = bounds.area() * joined_area_percent / 100;
        for (auto const& area : m_areas) {
            if (!add_disjoint(m_changed, area, joined_limit))
                return false;
        }
        long long joined = 0;
        for (auto const& area : m_changed)
            joined += area.area();
        return joined * 100 <= bounds.area() * joined_area_percent &&
               static_cast<long long>(m_changed.size()) * static_cast<long long>(m_sprites.size()) <=
                   max_member_area_tests;
    }

    void repaint_all(Surface& screen, Surface const* background) {
        if (background)
            screen.copy_area(*background, background->rect(), 0, 0);
        for (std::size_t i = 0; i < m_sprites.size(); ++i)
            draw_whole(screen, i);
        m_changed.assign(1, screen.rect());
    }

    void repaint(Surface& screen, Surface const* background) {
        if (m_changed.empty())
            return;
        Rect bounding = m_changed.front();
        for (auto const& area : m_changed) {
            bounding = bounding.union_with(area);
            if (background)
                screen.copy_area(*background, area, area.x, area.y);
        }
        for (std::size_t i = 0; i < m_sprites.size(); ++i) {
            if (m_redraw[i]) {
                draw_whole(screen, i);
                continue;
            }
            Rect const area = draw_area(*m_sprites[i]);
            if (!area.colliderect(bounding))
                continue;
            Surface const& image = *m_sprites[i]->image;
            for (auto const& changed : m_changed) {
                Rect const part = area.clip(changed);
                if (!part.empty())
                    screen.blit_area(image, part.move(-area.x, -area.y), part.x, part.y);
            }
        }
    }

    void draw_whole(Surface& screen, std::size_t index) {
        Sprite& sprite = *m_sprites[index];
        if (sprite.image)
            screen.blit(*sprite.image, sprite.rect.x, sprite.rect.y);
        m_drawn[index] = {draw_area(sprite), sprite.image};
        sprite.dirty = 0;
    }

    // What the last draw painted on; another screen starts with a full repaint.
    RefPtr<Surface> m_screen;
    Rect m_screen_size;
    std::vector<Rect> m_left_behind;
    std::vector<Rect> m_areas;
    std::vector<Rect> m_changed;
    std::vector<char> m_redraw;
};

// The UI group: draws every member whole over the window in every draw, or, while it is
// exactly as last drawn, only where the world group repainted under it.
class UIGroup final : public LayeredGroup {
public:
    bool lost_members() const { return m_lost_members; }

    // True when every member would draw exactly what it drew last time, where it drew it.
    // The dirty mark is not asked: a widget placed on a half pixel is marked in every
    // frame, and a new picture is a new surface anyway.
    bool unchanged() const {
        if (m_lost_members || m_reordered || !m_left_behind.empty())
            return false;
        for (std::size_t i = 0; i < m_sprites.size(); ++i) {
            Sprite const& sprite = *m_sprites[i];
            if (draw_area(sprite) != m_drawn[i].area || sprite.image != m_drawn[i].image)
                return false;
        }
        return true;
    }

    // Draws every member over the areas the world group just repainted, and nowhere else:
    // elsewhere the window still holds this group's last drawing over an unchanged world.
    void draw_within(Surface& screen, std::span<Rect const> areas) {
        for (auto const& member : m_sprites) {
            if (!member->image)
                continue;
            Rect const area = draw_area(*member);
            for (auto const& changed : areas) {
                Rect const part = area.clip(changed);
                if (!part.empty())
                    screen.blit_area(*member->image, part.move(-area.x, -area.y), part.x, part.y);
            }
        }
    }

    // Where the members will be drawn now and where they were drawn last time: the world
    // group repaints these first, or half-transparent pixels would darken frame by frame.
    std::vector<Rect> const& overlay_areas() {
        m_overlay.clear();
        for (std::size_t i = 0; i < m_sprites.size(); ++i) {
            m_overlay.push_back(draw_area(*m_sprites[i]));
            m_overlay.push_back(m_drawn[i].area);
        }
        return m_overlay;
    }

    // Draws every member and returns the areas it changed: each member's area now and
    // last time, and the areas of members removed since.
    std::vector<Rect> const& draw(Surface& screen) {
        m_changed = std::move(m_left_behind);
        m_left_behind.clear();
        for (std::size_t i = 0; i < m_sprites.size(); ++i) {
            Sprite const& sprite = *m_sprites[i];
            if (!m_drawn[i].area.empty())
                m_changed.push_back(m_drawn[i].area);
            if (sprite.image)
                screen.blit(*sprite.image, sprite.rect.x, sprite.rect.y);
            m_drawn[i] = {draw_area(sprite), sprite.image};
            m_sprites[i]->dirty = 0;
            if (!m_drawn[i].area.empty())
                m_changed.push_back(m_drawn[i].area);
        }
        m_lost_members = false;
        m_reordered = false;
        return m_changed;
    }

protected:
    void member_removed(Sprite&, Drawn const& drawn) override {
        m_lost_members = true;
        if (!drawn.area.empty())
            m_left_behind.push_back(drawn.area);
    }
    // Overlapping members now blend in another order.
    void member_reordered(Sprite&, Drawn const&) override { m_reordered = true; }

private:
    bool m_lost_members = false;
    bool m_reordered = false;
    std::vector<Rect> m_left_behind;
    std::vector<Rect> m_overlay;
    std::vector<Rect> m_changed;
};

Sprite::~Sprite() = default;

void Sprite::leave_all_groups() {
    auto const groups = m_groups;
    for (auto* group : groups)
        group->remove(*this);
}

LayeredGroup::~LayeredGroup() {
    for (auto const& sprite : m_sprites)
        std::erase(sprite->m_groups, this);
}

std::size_t LayeredGroup::index_of(Sprite const& sprite) const {
    auto const it = std::find(m_sprites.begin(), m_sprites.end(), &sprite);
    return static_cast<std::size_t>(it - m_sprites.begin());
}

// After every member whose layer is lower than or equal to `layer`. Searched from the end:
// most sprites join the top of their layer.
std::size_t LayeredGroup::insertion_index(int layer) const {
    std::size_t index = m_sprites.size();
    while (index > 0 && m_sprites[index - 1]->layer > layer)
        --index;
    return index;
}

void LayeredGroup::add(Sprite& sprite) {
    if (has(sprite))
        return;
    auto const index = static_cast<std::ptrdiff_t>(insertion_index(sprite.layer));
    m_sprites.insert(m_sprites.begin() + index, RefPtr<Sprite>(&sprite));
    m_drawn.insert(m_drawn.begin() + index, Drawn{});
    sprite.m_groups.push_back(this);
    member_added(sprite);
}

void LayeredGroup::remove(Sprite& sprite) {
    auto const index = index_of(sprite);
    if (index == m_sprites.size())
        return;
    RefPtr<Sprite> const protector = std::move(m_sprites[index]);
    Drawn const drawn = std::move(m_drawn[index]);
    m_sprites.erase(m_sprites.begin() + static_cast<std::ptrdiff_t>(index));
    m_drawn.erase(m_drawn.begin() + static_cast<std::ptrdiff_t>(index));
    std::erase(sprite.m_groups, this);
    member_removed(sprite, drawn);
}

bool LayeredGroup::has(Sprite const& sprite) const {
    return std::find(sprite.m_groups.begin(), sprite.m_groups.end(), this) != sprite.m_groups.end();
}

void LayeredGroup::change_layer(Sprite& sprite, int layer) {
    auto const index = index_of(sprite);
    if (index == m_sprites.size())
        return;
    RefPtr<Sprite> member = std::move(m_sprites[index]);
    Drawn drawn = std::move(m_drawn[index]);
    m_sprites.erase(m_sprites.begin() + static_cast<std::ptrdiff_t>(index));
    m_drawn.erase(m_drawn.begin() + static_cast<std::ptrdiff_t>(index));
    sprite.layer = layer;
    auto const target = static_cast<std::ptrdiff_t>(insertion_index(layer));
    m_sprites.insert(m_sprites.begin() + target, std::move(member));
    m_drawn.insert(m_drawn.begin() + target, drawn);
    member_reordered(sprite, drawn);
}

void LayeredGroup::move_to_front(Sprite& sprite) {
    verify(has(sprite), "The sprite must belong to the group.");
    change_layer(sprite, m_sprites.back()->layer);
}

void LayeredGroup::move_to_back(Sprite& sprite) {
    verify(has(sprite), "The sprite must belong to the group.");
    change_layer(sprite, m_sprites.front()->layer - 1);
}

void LayeredGroup::member_added(Sprite&) {}
void LayeredGroup::member_removed(Sprite&, Drawn const&) {}
void LayeredGroup::member_reordered(Sprite&, Drawn const&) {}

FpsSprite::FpsSprite() {
    image = empty();
}

RefPtr<Surface> const& FpsSprite::empty() {
    static RefPtr<Surface> const surface = Surface::create(0, 0);
    return surface;
}

void FpsSprite::update() {
    // Text needs a live font module (it keeps SDL_ttf initialised); without one, as in
    // headless tests, the overlay shows nothing.
    if (!game().log_fps || TTF_WasInit() == 0) {
        image = empty();
        m_shown_fps = -1;
        return;
    }
    // Written with no decimal places, as text formatting rounds: a half goes to the even
    // neighbour (62.5 shows 62), and whole-millisecond frames make halves common.
    auto const fps = static_cast<long>(std::nearbyint(game().clock.get_fps()));
    if (fps == m_shown_fps)
        return;
    image = fonts::default_font().render(std::to_string(fps) + " FPS", {255, 255, 255});
    m_shown_fps = fps;
}

RefPtr<Surface> const& EMPTY_SURFACE() {
    static RefPtr<Surface> const surface = Surface::create(0, 0);
    return surface;
}

VorlixSprite::VorlixSprite(RefPtr<Surface> image_, Vector2 location, bool auto_update_, int layer_,
                           RenderingGroup group_)
    : group(group_), auto_update(auto_update_) {
    verify(image_ != nullptr, "A sprite needs an image.");
    image = std::move(image_);
    rect = image->rect().move(location.x, location.y);
    layer = layer_;
    m_position = {static_cast<double>(rect.x), static_cast<double>(rect.y)};
    dirty = 1;
    game()
        .ticking
        ->add_tick_function(
            [weak = WeakPtr<VorlixSprite>(this)] {
                if (auto sprite = weak.strong_ref())
                    sprite->_update_dirty_state();
            },
            TickOrder::PRE_RENDER)
        ->attach_to(*this);
}

void VorlixSprite::set_position(Vector2 position) {
    if (position == m_position)
        return;
    m_position = position;
    dirty = 1;
}

void VorlixSprite::change_layer(int new_layer) {
    if (groups().empty()) {
        layer = new_layer;
        return;
    }
    get_group().change_layer(*this, new_layer);
}

void VorlixSprite::move_to_front() {
    get_group().move_to_front(*this);
}

void VorlixSprite::move_to_back() {
    get_group().move_to_back(*this);
}

LayeredGroup& VorlixSprite::get_group() const {
    verify(!groups().empty(), "The sprite must belong to a group.");
    return *groups().front();
}

void VorlixSprite::_entity_tick(Entity& entity) {
    if (auto_update)
        set_position(entity.position());
}

void VorlixSprite::_attached(HasLifetime&) {
    game().renderer->add_sprite(*this);
}

void VorlixSprite::_destroyed() {
    leave_all_groups();
}

void VorlixSprite::_update_dirty_state() {
    // The whole-pixel rectangle against the exact position: a position with a fraction is
    // always out of step, so such a sprite is redrawn in every frame.
    if (dirty == 0 && (rect.x != m_position.x || rect.y != m_position.y))
        dirty = 1;
    if (dirty != 0) {
        rect.x = static_cast<int>(m_position.x);
        rect.y = static_cast<int>(m_position.y);
    }
}

RenderingSystem::RenderingSystem()
    : m_fps_sprite(make<FpsSprite>()), _sprites(std::make_unique<WorldGroup>()),
      _ui_sprites(std::make_unique<UIGroup>()) {
    _ui_sprites->add(*m_fps_sprite);
}

RenderingSystem::~RenderingSystem() = default;

void RenderingSystem::set_background(RefPtr<Surface> background) {
    m_background = std::move(background);
    ++repaint_next_frames;
}

LayeredGroup& RenderingSystem::group(RenderingGroup which) {
    if (which == RenderingGroup::UI)
        return *_ui_sprites;
    return *_sprites;
}

void RenderingSystem::add_sprite(Sprite& sprite) {
    auto* vorlix_sprite = dynamic_cast<VorlixSprite*>(&sprite);
    add_sprite(sprite, vorlix_sprite ? vorlix_sprite->group : RenderingGroup::DEFAULT);
}

void RenderingSystem::add_sprite(Sprite& sprite, RenderingGroup which) {
    group(which).add(sprite);
}

void RenderingSystem::remove_sprite(Sprite& sprite) {
    auto* vorlix_sprite = dynamic_cast<VorlixSprite*>(&sprite);
    remove_sprite(sprite, vorlix_sprite ? vorlix_sprite->group : RenderingGroup::DEFAULT);
}

void RenderingSystem::remove_sprite(Sprite& sprite, RenderingGroup which) {
    group(which).remove(sprite);
}

void RenderingSystem::_started() {
    m_background = Surface::create(1280, 720);
    m_background->fill({50, 0, 0});
}

void RenderingSystem::render(Surface& screen) {
    bool full = !queued_rendering_actions.empty() || repaint_next_frames > 0 || _ui_sprites->lost_members() ||
                m_actions_drew_last_frame;

    // A plain copy in the screen's format paints at memory speed; blending an opaque
    // picture, or converting it on the fly, costs several times that.
    if (m_background != m_prepared_from ||
        (m_prepared_background && m_prepared_background->pixel_format() != screen.pixel_format())) {
        m_prepared_from = m_background;
        m_prepared_background =
            m_background ? m_background->converted_for_copying(screen.pixel_format()) : RefPtr<Surface>();
        full = true;
    }

    m_fps_sprite->update();
    // A UI group exactly as last drawn needs drawing only where the world changed under it
    // (an open shop panel over a still world then costs nothing); otherwise the world group
    // repaints every area the UI group draws into, and the UI group draws whole.
    bool const ui_unchanged = !full && _ui_sprites->unchanged();
    auto const& world_changed =
        _sprites->draw(screen, m_prepared_background.ptr(), full,
                       ui_unchanged ? std::span<Rect const>{} : _ui_sprites->overlay_areas());
    if (ui_unchanged)
        _ui_sprites->draw_within(screen, world_changed);
    else
        _ui_sprites->draw(screen);

    auto const actions = std::move(queued_rendering_actions);
    queued_rendering_actions.clear();
    for (auto const& action : actions)
        action();
    m_actions_drew_last_frame = !actions.empty();

    game().platform().present(world_changed);
    if (repaint_next_frames > 0)
        --repaint_next_frames;
}

} // namespace vorlix
