#pragma once

// Drawing. The renderer owns the background and two layered sprite groups: the world
// group, which may repaint only what changed, and the UI group, drawn whole over it in
// every frame. Queued actions draw last; the game then shows the changed areas.

#include "engine/core/color.h"
#include "engine/core/surface.h"
#include "engine/drawing/fps_sprite.h"
#include "engine/drawing/layered_group.h"
#include "engine/systems/sprite.h"
#include "engine/systems/world.h"

#include <memory>
#include <vector>

namespace vorlix {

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
    // Paints one frame and returns the areas of `screen` it changed, for the caller to
    // show; valid until the next frame. The world group repaints only what changed
    // unless a full repaint is forced or cheaper; either way the picture is the same.
    std::vector<Rect> const& render(Surface& screen);
    // A frame nobody sees, in render's place: nothing is painted, what was queued for it
    // goes, and the next frame rendered is painted whole.
    void skip_frame();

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
    // Frames were skipped: the picture no longer holds what the groups last drew.
    bool m_skipped = false;
};

} // namespace vorlix
