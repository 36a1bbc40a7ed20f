/*
 * Keeps two places for a sprite: the exact position, which set_position changes at once, and the
 * whole-pixel rectangle, which catches up in the PRE_RENDER tick. Several moves between two such
 * ticks thus end in one rectangle update. Attaching puts the sprite into one of the renderer's
 * groups, and destruction takes it out of all its groups.
 */
#include "engine/systems/sprite.h"

#include "engine/core/contract.h"
#include "engine/game.h"
#include "engine/systems/rendering.h"
#include "engine/systems/ticking.h"

namespace vorlix {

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
    // Read back from the rectangle, so a new sprite starts with the two in step.
    m_position = {static_cast<double>(rect.x), static_cast<double>(rect.y)};
    dirty = 1;
    game()
        .ticking
        ->add_tick_function(
            [weak = WeakPtr<VorlixSprite>(this)] {
                // The sprite owns the tick entry, so a strong capture would close a loop and keep
                // both alive.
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
    // Without a group there is no order to maintain, so the number is only stored.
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
        // The cast cuts toward zero: 10.7 is drawn at 10, and -0.5 at 0.
        rect.x = static_cast<int>(m_position.x);
        rect.y = static_cast<int>(m_position.y);
    }
}

} // namespace vorlix
