#pragma once

// The world group. A full repaint paints the background and every member. A partial
// repaint finds what changed since the last draw (members marked dirty, moved, resized or
// given another image, the places members left, and the areas the UI group draws over),
// joins those areas into rectangles that do not overlap, paints the background there and
// draws every member where it meets them. Each pixel of those areas goes through the same
// blends in the same order as in a full repaint, so both give the same picture.

#include "engine/drawing/layered_group.h"

#include <span>
#include <vector>

namespace vorlix {

class WorldGroup final : public LayeredGroup {
public:
    // Paints onto `screen` and returns the areas of it that changed. `overlay` are areas
    // that something draws over after this group, so they are repainted in every draw.
    std::vector<Rect> const& draw(Surface& screen, Surface const* background, bool full,
                                  std::span<Rect const> overlay);
    // Before a draw of the whole window: the places members left need no painting over.
    void forget_left_behind() { m_left_behind.clear(); }

protected:
    void member_added(Sprite& sprite) override;
    void member_removed(Sprite& sprite, Drawn const& drawn) override;
    void member_reordered(Sprite& sprite, Drawn const& drawn) override;

private:
    // Fills m_changed with the areas to repaint, m_redraw with the members to draw whole
    // and m_pieces with the parts of the others to draw; false when a full repaint is the
    // cheaper way.
    bool find_changed_areas(Rect const& bounds, std::span<Rect const> overlay);
    void repaint_all(Surface& screen, Surface const* background);
    void repaint(Surface& screen, Surface const* background);
    // Paints the background and the members over m_changed: members marked in m_redraw
    // whole, the others as m_pieces.
    void paint(Surface& screen, Surface const* background);

    // What the last draw painted on; another screen starts with a full repaint.
    RefPtr<Surface> m_screen;
    Rect m_screen_size;
    std::vector<Rect> m_left_behind;
    std::vector<Rect> m_areas;
    std::vector<Rect> m_changed;
    std::vector<char> m_redraw;
    // A still member's part inside one repainted area.
    struct Piece {
        std::size_t member;
        Rect part;
    };
    std::vector<Piece> m_pieces;
    // Where each member is drawn in this frame.
    std::vector<Rect> m_areas_now;
};

} // namespace vorlix
