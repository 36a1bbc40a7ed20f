#pragma once

// Sprites and the layered groups that draw them. A group keeps its members in draw order
// and remembers what each one last put on the window, so that what a member leaves
// behind when it moves, changes picture, changes layer or leaves can be painted over.

#include "engine/core/rect.h"
#include "engine/core/ref.h"
#include "engine/core/surface.h"

#include <cstddef>
#include <vector>

namespace vorlix {

class LayeredGroup;

// What a layered group draws: an image at the top-left corner of `rect`, whole and at its
// own size, alpha blended.
class Sprite : public virtual RefCounted {
public:
    ~Sprite() override;

    RefPtr<Surface> image;
    Rect rect;
    int layer = 0;
    // 0: unchanged since last drawn; 1: must be redrawn whole.
    int dirty = 1;

    // The groups this sprite belongs to, in the order it joined them.
    std::vector<LayeredGroup*> const& groups() const { return m_groups; }
    // Leaves every group.
    void leave_all_groups();

private:
    friend class LayeredGroup;
    std::vector<LayeredGroup*> m_groups;
};

// Where a sprite's image lands on the window: whole and at its own size, at the
// rectangle's top-left corner, whatever the rectangle's own size.
Rect draw_area(Sprite const& sprite);

// Members in draw order: ascending layer, then order of coming into the layer. The group
// remembers where it last drew each member, so that what a member leaves behind on the
// window can be painted over.
class LayeredGroup {
public:
    virtual ~LayeredGroup();

    void add(Sprite& sprite);
    void remove(Sprite& sprite);
    bool has(Sprite const& sprite) const;
    void change_layer(Sprite& sprite, int layer);
    void move_to_front(Sprite& sprite);
    void move_to_back(Sprite& sprite);
    std::vector<RefPtr<Sprite>> const& sprites() const { return m_sprites; }

protected:
    // What a member put on the window when last drawn; an empty area when never drawn.
    struct Drawn {
        Rect area;
        RefPtr<Surface> image;
    };

    // Told after a member joined.
    virtual void member_added(Sprite& sprite);
    // Told after a member left, with what it last drew.
    virtual void member_removed(Sprite& sprite, Drawn const& drawn);
    // Told after a member changed its place in the draw order, with what it last drew.
    virtual void member_reordered(Sprite& sprite, Drawn const& drawn);

    std::size_t index_of(Sprite const& sprite) const;

    std::vector<RefPtr<Sprite>> m_sprites;
    // Parallel to m_sprites.
    std::vector<Drawn> m_drawn;

private:
    std::size_t insertion_index(int layer) const;
};

} // namespace vorlix
