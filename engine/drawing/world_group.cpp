#include "engine/drawing/world_group.h"

#include "engine/drawing/repaint_areas.h"

#include <algorithm>

namespace vorlix {

namespace {

// A partial repaint never draws a pixel more than a full one, but finding and joining
// its areas costs time of its own; past these it would save less than it costs.
constexpr long long max_areas = 400;
constexpr long long raw_area_percent = 75;
// A crowd of movers covering this much leaves little to save unless large still
// members (scenery) would otherwise be redrawn whole; and joining its areas would
// snowball into one window-sized box anyway.
constexpr long long crowd_area_percent = 35;
constexpr long long joined_area_percent = 90;
constexpr long long max_member_area_tests = 100'000;

// The last word is a weighing of both ways, in units of one background pixel copied: a
// pixel blended costs about two, and every piece drawn on its own (a member cut to one
// area) or area painted costs its setting up, about a few hundred pixels' worth.
constexpr long long blend_cost = 2;
constexpr long long piece_cost = 256;
constexpr long long area_cost = 512;

// Rows painted together: a band of the window (1280 pixels wide: 320 KB) stays in the
// processor's cache while everything over it is drawn.
constexpr int band_height = 64;

} // namespace

std::vector<Rect> const& WorldGroup::draw(Surface& screen, Surface const* background, bool full,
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

void WorldGroup::member_added(Sprite& sprite) {
    if (sprite.dirty == 0)
        sprite.dirty = 1;
}

void WorldGroup::member_removed(Sprite&, Drawn const& drawn) {
    m_left_behind.push_back(drawn.area);
}

// The member now lies above or below other members than before, wherever it is drawn.
void WorldGroup::member_reordered(Sprite& sprite, Drawn const& drawn) {
    m_left_behind.push_back(drawn.area);
    m_left_behind.push_back(draw_area(sprite));
}

bool WorldGroup::find_changed_areas(Rect const& bounds, std::span<Rect const> overlay) {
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
    m_pieces.clear();
    if (m_changed.empty())
        return true;
    long long joined = 0;
    Rect bounding = m_changed.front();
    for (auto const& area : m_changed) {
        joined += area.area();
        bounding = bounding.union_with(area);
    }
    if (joined * 100 > bounds.area() * joined_area_percent ||
        static_cast<long long>(m_changed.size()) * static_cast<long long>(m_sprites.size()) >
            max_member_area_tests)
        return false;

    // Both ways paint the same changed members whole; the partial one paints the
    // background and the other members only inside its areas, piece by piece.
    long long full = bounds.area();
    long long partial = joined + area_cost * static_cast<long long>(m_changed.size());
    for (std::size_t i = 0; i < m_sprites.size(); ++i) {
        Rect const area = draw_area(*m_sprites[i]);
        long long const visible = area.clip(bounds).area();
        full += visible * blend_cost;
        if (m_redraw[i]) {
            partial += visible * blend_cost;
            continue;
        }
        if (!area.colliderect(bounding))
            continue;
        for (auto const& changed : m_changed) {
            Rect const part = area.clip(changed);
            if (part.empty())
                continue;
            partial += part.area() * blend_cost + piece_cost;
            m_pieces.push_back({i, part});
        }
    }
    return partial < full;
}

void WorldGroup::repaint_all(Surface& screen, Surface const* background) {
    m_changed.assign(1, screen.rect());
    m_redraw.assign(m_sprites.size(), 1);
    m_pieces.clear();
    paint(screen, background);
}

void WorldGroup::repaint(Surface& screen, Surface const* background) {
    if (!m_changed.empty())
        paint(screen, background);
}

// Band by band, top to bottom: the background and every member over it are painted while
// the band's pixels are still in the cache, rather than each pass going through all of
// the window's memory. Every pixel still takes the same blends in the same order.
void WorldGroup::paint(Surface& screen, Surface const* background) {
    Rect bounding = m_changed.front();
    for (auto const& area : m_changed)
        bounding = bounding.union_with(area);
    bounding = bounding.clip(screen.rect());
    m_areas_now.clear();
    for (auto const& sprite : m_sprites)
        m_areas_now.push_back(draw_area(*sprite));
    for (int top = bounding.y; top < bounding.bottom(); top += band_height) {
        Rect const band{bounding.x, top, bounding.w, std::min(band_height, bounding.bottom() - top)};
        if (background) {
            for (auto const& area : m_changed) {
                Rect const part = area.clip(band);
                if (!part.empty())
                    screen.copy_area(*background, part, part.x, part.y);
            }
        }
        // The pieces are in draw order, as find_changed_areas found them.
        auto piece = m_pieces.begin();
        for (std::size_t i = 0; i < m_sprites.size(); ++i) {
            Rect const& area = m_areas_now[i];
            if (area.y >= band.bottom() || area.bottom() <= band.y) {
                while (piece != m_pieces.end() && piece->member == i)
                    ++piece;
                continue;
            }
            Sprite const& sprite = *m_sprites[i];
            if (m_redraw[i]) {
                Rect const part = area.clip(band);
                if (!part.empty())
                    screen.blit_area(*sprite.image, part.move(-area.x, -area.y), part.x, part.y);
                continue;
            }
            for (; piece != m_pieces.end() && piece->member == i; ++piece) {
                Rect const part = piece->part.clip(band);
                if (!part.empty())
                    screen.blit_area(*sprite.image, part.move(-area.x, -area.y), part.x, part.y);
            }
        }
    }
    for (std::size_t i = 0; i < m_sprites.size(); ++i) {
        if (!m_redraw[i])
            continue;
        Sprite& sprite = *m_sprites[i];
        m_drawn[i] = {draw_area(sprite), sprite.image};
        sprite.dirty = 0;
    }
}

} // namespace vorlix
