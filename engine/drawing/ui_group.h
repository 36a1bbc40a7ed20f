#pragma once

// The UI group: draws every member whole over the window in every draw, or, while it is
// exactly as last drawn, only where the world group repainted under it.

#include "engine/drawing/layered_group.h"

#include <span>
#include <vector>

namespace vorlix {

class UIGroup final : public LayeredGroup {
public:
    bool lost_members() const { return m_lost_members; }

    // True when every member would draw exactly what it drew last time, where it drew it.
    // The dirty mark is not asked: a widget placed on a half pixel is marked in every
    // frame, and a new picture is a new surface anyway.
    bool unchanged() const;

    // Draws every member over the areas the world group just repainted, and nowhere else:
    // elsewhere the window still holds this group's last drawing over an unchanged world.
    void draw_within(Surface& screen, std::span<Rect const> areas);

    // Where the members will be drawn now and where they were drawn last time: the world
    // group repaints these first, or half-transparent pixels would darken frame by frame.
    std::vector<Rect> const& overlay_areas();

    // Draws every member and returns the areas it changed: each member's area now and
    // last time, and the areas of members removed since.
    std::vector<Rect> const& draw(Surface& screen);
    // Before a draw of the whole window: the places members left need no painting over.
    void forget_left_behind() { m_left_behind.clear(); }

protected:
    void member_removed(Sprite& sprite, Drawn const& drawn) override;
    // Overlapping members now blend in another order.
    void member_reordered(Sprite&, Drawn const&) override { m_reordered = true; }

private:
    bool m_lost_members = false;
    bool m_reordered = false;
    std::vector<Rect> m_left_behind;
    std::vector<Rect> m_overlay;
    std::vector<Rect> m_changed;
};

} // namespace vorlix
