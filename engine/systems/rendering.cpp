#include "engine/systems/rendering.h"

#include "engine/drawing/ui_group.h"
#include "engine/drawing/world_group.h"

#include <span>

namespace vorlix {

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

std::vector<Rect> const& RenderingSystem::render(Surface& screen) {
    bool full = !queued_rendering_actions.empty() || repaint_next_frames > 0 || _ui_sprites->lost_members() ||
                m_actions_drew_last_frame || m_skipped;
    m_skipped = false;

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

    if (repaint_next_frames > 0)
        --repaint_next_frames;
    return world_changed;
}

void RenderingSystem::skip_frame() {
    queued_rendering_actions.clear();
    m_actions_drew_last_frame = false;
    m_skipped = true;
    // The whole picture is painted next: what members left behind needs no painting over,
    // and must not pile up over a long run of skipped frames.
    _sprites->forget_left_behind();
    _ui_sprites->forget_left_behind();
}

} // namespace vorlix
