/*
 * Runs one visit of the shopkeeper as a state machine that each tick steps by phase. Phase 1 peeks
 * in from the left, walks to x 500 and starts a timer during which consume_event accepts a press
 * on the sprite. Such a press spawns the menu and begins phase 2; the menu's end or an expired
 * timer begins phase 3, the walk out. Both changes set flip_next_frame, which the next tick
 * applies before it moves him.
 */
#include "game/shopkeeper.h"

#include "engine/assets.h"
#include "engine/game.h"
#include "engine/systems/input.h"
#include "game/fire.h"
#include "game/powerup_menu.h"

#include <algorithm>
#include <cmath>

namespace vorlix {

ZubrikBoss::ZubrikBoss() {
    set_position({-size, (game().viewport().y - size) / 2});
    sprite = attach_component(make_sprite(assets::scaled_sprite("boss.png", size, size), position()));
}

ZubrikBoss::Keyframe ZubrikBoss::keyframe(std::optional<Keyframe> prev, double duration) {
    if (!prev)
        return {0, duration, duration};
    return {prev->end, duration, prev->end + duration};
}

RefPtr<ZubrikBoss> ZubrikBoss::waiting_for_click() {
    // Every frame: counted first, so that the usual case builds no list.
    if (game().world->count_entities(typeid(ZubrikBoss)) == 0)
        return nullptr;
    for (auto const& shopkeeper : game().world->get_entities<ZubrikBoss>())
        if (shopkeeper->phase == 1 && shopkeeper->click_timer)
            return shopkeeper;
    return nullptr;
}

void ZubrikBoss::_tick() {
    double const d = game().delta_time;
    double& x = position().x;
    if (flip_next_frame) {
        flip();
        flip_next_frame = false;
    }
    switch (phase) {
    case 1:
        tick_arrival(d);
        break;
    case 2:
        // The clamp lands on exactly 40, so the inner test holds in one tick only and later ticks
        // skip the block: the picture is turned once on arrival.
        if (x > 40) {
            x = std::max(x - 400 * d, 40.0);
            if (x <= 40)
                flip();
        }
        break;
    // The walk ends at exactly -200, further out than the sprite's width of 128, and the entity is
    // destroyed one tick later.
    case 3:
        if (x > -200)
            x = std::max(x - 400 * d, -200.0);
        else
            destroy();
        break;
    default:
        break;
    }
}

void ZubrikBoss::tick_arrival(double d) {
    double& x = position().x;
    anim1_time += d * animation_speed_multiplier;
    auto const k1 = keyframe(std::nullopt, 0.5);
    auto const k2 = keyframe(k1, 0.8);
    auto const k3 = keyframe(k2, 0.4);
    if (anim1_time < k1.end)
        return;
    if (anim1_time < k2.end) {
        // The peek: a capped parabola shows 100 of the 128 pixels at the left edge.
        double const t = anim1_time - k2.start;
        // u runs from 0 to 1 over the 0.8 seconds. At 0.5 the bulge is 0.005 and the cap gives x
        // -28; near both ends x is about -128, out of view.
        double const u = t * (1 / k2.duration);
        double const bulge = 2.2 * u - 1.095;
        x = -128 + 100 * std::min(1.2 - bulge * bulge, 1.0);
        return;
    }
    if (anim1_time < k3.end)
        return;
    if (x < 500)
        x = std::min(x + 600 * d, 500.0);
    else if (!click_timer)
        click_timer = click_window;
    if (click_timer) {
        *click_timer -= d;
        // A timer of exactly 0 still counts as open.
        if (*click_timer < 0) {
            phase = 3;
            flip_next_frame = true;
        }
    }
}

bool ZubrikBoss::consume_event(Event const& event) {
    // The timer keeps its value after phase 1, so the phase is checked too; otherwise another
    // press could open a second menu.
    if (!click_timer || phase != 1 || event.type != EventType::MouseButtonPress)
        return false;
    Vector2 const pointer = game().input->get_mouse_position();
    if (!sprite->rect.collidepoint(pointer.x, pointer.y))
        return false;
    open_menu();
    return true;
}

void ZubrikBoss::open_menu() {
    auto fire = game().world->get_single_entity<FireEntity>();
    verify(fire != nullptr, "The shop opens on the fire's ledger; there must be a fire.");
    auto menu = make<PowerupMenu>(fire->powers);
    // Strong: at game over the menu goes after this shopkeeper, and its notifier must still
    // find it. Nothing here holds the menu, so this makes no loop.
    menu->destroyed_notifiers.append([self = RefPtr<ZubrikBoss>(this)] { self->menu_destroyed(); });
    game().world->spawn_entity(menu);
    phase = 2;
    flip_next_frame = true;
}

void ZubrikBoss::menu_destroyed() {
    phase = 3;
    flip_next_frame = true;
}

void ZubrikBoss::flip() {
    sprite->image = sprite->image->mirrored();
    sprite->dirty = 1;
}

} // namespace vorlix
