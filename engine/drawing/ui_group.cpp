/*
 * Draws the members in order and records each one's area and image, which unchanged() later
 * compares with the present ones. Removals and reorderings are noted between draws, and draw()
 * resets those notes. Nothing here erases a member's old place: draw() only reports it, and the
 * world has to be repainted there beforehand.
 */
#include "engine/drawing/ui_group.h"

namespace vorlix {

bool UIGroup::unchanged() const {
    if (m_lost_members || m_reordered || !m_left_behind.empty())
        return false;
    for (std::size_t i = 0; i < m_sprites.size(); ++i) {
        Sprite const& sprite = *m_sprites[i];
        if (draw_area(sprite) != m_drawn[i].area || sprite.image != m_drawn[i].image)
            return false;
    }
    return true;
}

void UIGroup::draw_within(Surface& screen, std::span<Rect const> areas) {
    for (auto const& member : m_sprites) {
        if (!member->image)
            continue;
        Rect const area = draw_area(*member);
        for (auto const& changed : areas) {
            Rect const part = area.clip(changed);
            // The part is moved from window to image coordinates: for a sprite at x 100, a part at
            // x 110 is read from image column 10.
            if (!part.empty())
                screen.blit_area(*member->image, part.move(-area.x, -area.y), part.x, part.y);
        }
    }
}

std::vector<Rect> const& UIGroup::overlay_areas() {
    m_overlay.clear();
    for (std::size_t i = 0; i < m_sprites.size(); ++i) {
        m_overlay.push_back(draw_area(*m_sprites[i]));
        m_overlay.push_back(m_drawn[i].area);
    }
    return m_overlay;
}

std::vector<Rect> const& UIGroup::draw(Surface& screen) {
    // A moved-from vector has no promised contents, hence the clear() that follows.
    m_changed = std::move(m_left_behind);
    m_left_behind.clear();
    for (std::size_t i = 0; i < m_sprites.size(); ++i) {
        Sprite const& sprite = *m_sprites[i];
        // The old area must be noted before m_drawn[i] is overwritten below.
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

void UIGroup::member_removed(Sprite&, Drawn const& drawn) {
    // Set even for a member that was never drawn, and kept until the next draw() when
    // forget_left_behind() empties the areas.
    m_lost_members = true;
    if (!drawn.area.empty())
        m_left_behind.push_back(drawn.area);
}

} // namespace vorlix
