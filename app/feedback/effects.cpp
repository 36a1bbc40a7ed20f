/*
 * Shows pictures as sprites, all changed through show_picture. A timed effect enters by add, is
 * redrawn by update at its growing age, and leaves its rendering groups once its duration is
 * reached or clear drops it. Ageing relies on one update a frame, which a FrameHook can give.
 */
#include "app/feedback/effects.h"

#include "engine/game.h"
#include "engine/systems/rendering.h"
#include "engine/systems/sprite.h"

namespace vorlix {

FrameHook::FrameHook(std::function<void()> function)
    : m_tick(game().ticking->add_tick_function(std::move(function), TickOrder::PRE_RENDER)) {}

FrameHook::~FrameHook() {
    // Dropped from the tick list without destroying the entry: a destroyed component writes
    // a log line.
    m_tick->removal_pending = true;
}

Rect drawn_area(Entity const& entity) {
    // Without a sprite or picture the area has zero size, so its centre is the entity's position.
    if (auto sprite = entity.get_component<VorlixSprite>(); sprite && sprite->image)
        return {sprite->rect.x, sprite->rect.y, sprite->image->width(), sprite->image->height()};
    return Rect::from_doubles(entity.position().x, entity.position().y, 0, 0);
}

Vector2 centre_of(Rect const& area) {
    return {area.x + area.w / 2.0, area.y + area.h / 2.0};
}

void show_picture(Sprite& sprite, RefPtr<Surface> const& image, int x, int y) {
    // The surface is compared by identity: new pixels in the same surface at the same place go
    // unmarked.
    if (sprite.image == image && sprite.rect.x == x && sprite.rect.y == y)
        return;
    sprite.image = image;
    sprite.rect = {x, y, image->width(), image->height()};
    sprite.dirty = 1;
}

void hide_picture(Sprite& sprite) {
    show_picture(sprite, EMPTY_SURFACE(), 0, 0);
}

RefPtr<Sprite> ui_sprite(int layer) {
    auto sprite = make<Sprite>();
    hide_picture(*sprite);
    sprite->layer = layer;
    game().renderer->add_sprite(*sprite, RenderingGroup::UI);
    return sprite;
}

Effects::~Effects() {
    clear();
}

void Effects::add(int layer, double duration, std::function<void(Sprite&, double)> animate,
                  std::function<void()> on_end) {
    auto sprite = make<Sprite>();
    sprite->layer = layer;
    // Runs before the renderer gets the sprite, so that its first picture is already set.
    animate(*sprite, 0);
    game().renderer->add_sprite(*sprite, m_group);
    m_effects.push_back({std::move(sprite), 0, duration, std::move(animate), std::move(on_end), true});
}

void Effects::clear() {
    for (auto const& effect : m_effects)
        effect.sprite->leave_all_groups();
    m_effects.clear();
}

void Effects::update(double delta_time) {
    std::vector<std::function<void()>> ended;
    std::erase_if(m_effects, [&](Effect& effect) {
        // The first update only clears the mark. At 0.1 seconds a frame and a duration of 0.35,
        // the next three draw ages 0.1, 0.2 and 0.3, and the fifth ends it.
        if (effect.fresh) {
            effect.fresh = false;
            return false;
        }
        effect.age += delta_time;
        if (effect.age < effect.duration) {
            effect.animate(*effect.sprite, effect.age);
            return false;
        }
        effect.sprite->leave_all_groups();
        if (effect.on_end)
            ended.push_back(std::move(effect.on_end));
        return true;
    });
    // After the list is settled, as an ending may add effects.
    for (auto const& end : ended)
        end();
}

} // namespace vorlix
