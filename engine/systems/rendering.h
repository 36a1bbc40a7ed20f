#pragma once

// Drawing. The renderer owns the background and two layered sprite groups: the world
// group, which may repaint only what changed, and the UI group, drawn whole over it in
// every frame. Queued actions draw last; then the changed areas are shown.

#include "engine/core/color.h"
#include "engine/core/surface.h"
#include "engine/systems/world.h"
#include "engine/core/vector2.h"

#include <vector>

namespace vorlix {

enum class RenderingGroup {
    DEFAULT,
    UI,
};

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

// The frame-rate overlay: a plain sprite at the window's top-left corner.
class FpsSprite final : public Sprite {
public:
    FpsSprite();
    // The shared 0x0 image the overlay shows while it is off.
    static RefPtr<Surface> const& empty();
    // Shows the measured frame rate while game().log_fps is true, nothing otherwise.
    void update();

private:
    // The whole frames per second the image shows; -1 while it shows nothing.
    long m_shown_fps = -1;
};

// The shared 0x0 surface that text widgets start with.
RefPtr<Surface> const& EMPTY_SURFACE();

class VorlixSprite : public EntityCompatibleComponent, public Sprite {
    VORLIX_OBJECT(VorlixSprite, EntityCompatibleComponent)
public:
    explicit VorlixSprite(RefPtr<Surface> image, Vector2 location = {}, bool auto_update = true,
                          int layer = 0, RenderingGroup group = RenderingGroup::DEFAULT);

    RenderingGroup group;
    bool auto_update;

    // Where the image's top-left corner is drawn at the next frame, with fractions.
    Vector2 const& position() const { return m_position; }
    // Marks the sprite for redraw only when the value changes.
    void set_position(Vector2 position);

    void change_layer(int layer);
    void move_to_front();
    void move_to_back();
    // The first group the sprite belongs to; it must belong to one.
    LayeredGroup& get_group() const;

    void _entity_tick(Entity& entity) override;
    void _attached(HasLifetime& attached_to) override;
    void _destroyed() override;
    // PRE_RENDER: marks the sprite when its rectangle is out of step, and moves it.
    void _update_dirty_state();

private:
    Vector2 m_position;
};

// The same constructor under the name the game's entities use.
inline RefPtr<VorlixSprite> make_sprite(RefPtr<Surface> image, Vector2 location = {}, bool auto_update = true,
                                        int layer = 0, RenderingGroup group = RenderingGroup::DEFAULT) {
    return make<VorlixSprite>(std::move(image), location, auto_update, layer, group);
}

class WorldGroup;
class UIGroup;

class RenderingSystem final : public System {
    VORLIX_OBJECT(RenderingSystem, System)
public:
    RenderingSystem();
    ~RenderingSystem() override;

    RefPtr<Surface> const& background() const { return m_background; }
    // Stores the new background and repaints one more frame in full. The background is
    // painted from a copy made for the window's pixel format when it is first painted, so
    // change it by setting another one, not by drawing into it.
    void set_background(RefPtr<Surface> background);

    // How many coming frames the world group repaints in full.
    int repaint_next_frames = 15;
    // Drawing actions to run once, in this frame, after both groups have drawn.
    std::vector<Callback> queued_rendering_actions;

    // Without a group: the sprite's own group for a VorlixSprite, else the world group.
    void add_sprite(Sprite& sprite);
    void add_sprite(Sprite& sprite, RenderingGroup group);
    void remove_sprite(Sprite& sprite);
    void remove_sprite(Sprite& sprite, RenderingGroup group);
    void queue_rendering_action(Callback action) { queued_rendering_actions.push_back(std::move(action)); }
    // Paints and shows one frame. The world group repaints only what changed unless a
    // full repaint is forced or cheaper; either way the picture is the same.
    void render(Surface& screen);

    LayeredGroup& group(RenderingGroup group);
    FpsSprite& fps_sprite() { return *m_fps_sprite; }

    void _started() override;

private:
    RefPtr<FpsSprite> m_fps_sprite;
    std::unique_ptr<WorldGroup> _sprites;
    std::unique_ptr<UIGroup> _ui_sprites;
    RefPtr<Surface> m_background;
    // The background as painted: a plain copy in the screen's pixel format.
    RefPtr<Surface> m_prepared_background;
    RefPtr<Surface> m_prepared_from;
    // Queued actions drew over the last frame: this one repaints in full to clear them.
    bool m_actions_drew_last_frame = false;
};

} // namespace vorlix
