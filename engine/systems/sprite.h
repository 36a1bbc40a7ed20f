#pragma once

// The sprites of entities and widgets: a picture that follows its owner's position and
// joins the renderer's world or UI group when attached.

#include "engine/core/surface.h"
#include "engine/core/vector2.h"
#include "engine/drawing/layered_group.h"
#include "engine/systems/world.h"

namespace vorlix {

enum class RenderingGroup {
    DEFAULT,
    UI,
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

} // namespace vorlix
