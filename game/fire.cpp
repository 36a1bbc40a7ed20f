#include "game/fire.h"

#include "engine/assets.h"
#include "engine/game.h"
#include "engine/systems/input.h"
#include "game/coin_spawner.h"
#include "game/coins.h"
#include "game/counters.h"
#include "game/listener.h"
#include "game/powerup_menu.h"

#include <algorithm>

namespace vorlix {

FireEntity::FireEntity(double x, double y) : powers(make<Powers>()) {
    set_position({x, y});
    huge_fire_sprite = assets::scaled_sprite("fire.png", 90, 90);
    m_sprite = attach_component(make_sprite(huge_fire_sprite, {x, y}));
    m_hit_box = attach_component(make<CollisionHitBox>(true, false));
}

void FireEntity::add_y(double add) {
    position().y += add;
}

bool FireEntity::consume_event(Event const& event) {
    if (event.type != EventType::MouseButtonPress)
        return false;
    click_allowed = true;
    return true;
}

void FireEntity::_tick() {
    double const d = game().delta_time;
    timer -= d;
    // The open shop freezes the fire, but its cooldown runs on.
    if (game().world->get_single_entity<PowerupMenu>())
        return;
    auto const& input = *game().input;
    if ((click_allowed && input.is_mouse_left_click_down()) || input.is_key_down(SDLK_SPACE))
        spawn_dragon();
    else
        click_allowed = false;
    // The bound is tested before the step, so the last step may cross it.
    if (input.is_key_down(SDLK_DOWN) && position().y + 100 <= 600)
        add_y(600 * d);
    if (input.is_key_down(SDLK_UP) && position().y - 10 >= 100)
        add_y(-600 * d);
}

void FireEntity::spawn_dragon() {
    if (timer > 0 || game().time_factor == 0)
        return;
    game().world->spawn_entity(make<DragonEntity>(powers->coins_pierced, position().x, position().y + 30));
    tell(&GameListener::dragon_shot);
    // Set, not increased: time beyond the cooldown is not carried over.
    timer = powers->fire_rate;
}

DragonEntity::DragonEntity(int durability_, double x, double y) : durability(durability_) {
    set_position({x, y});
    m_sprite = attach_component(make_sprite(assets::scaled_sprite("dragon.png", 60, 43), {x, y}));
    m_hit_box = attach_component(make<CollisionHitBox>(true, false));
}

void DragonEntity::_tick() {
    position().x -= 600 * game().delta_time;
    if (position().x < -100)
        game().world->destroy_entity(*this);
}

void DragonEntity::_on_collide(Entity& other) {
    // Only the exact coin classes count, not classes derived from them.
    auto const kinds = CoinSpawner::get_coin_list();
    bool const is_coin = std::any_of(kinds.begin(), kinds.end(),
                                     [&](CoinKind const& kind) { return kind.type == typeid(other); });
    if (!is_coin)
        return;
    int const reward = dynamic_cast<Coin&>(other).reward;
    tell(&GameListener::coin_hit, other, reward);
    add_score(reward);
    modify_enemy(reward);
    for (int i = 0; i < reward; ++i)
        game().world->spawn_entity(make<EnemyEntity>());
    // The coin goes first: its hit box then takes no further part in this pass, so no
    // other dragon can count it again.
    game().world->destroy_entity(other);
    if (durability == 1)
        game().world->destroy_entity(*this);
    else
        --durability;
}

EnemyEntity::EnemyEntity() {
    auto& random = game().random();
    double const x = random.randint(1144, 1253 - huge_x);
    double const y = random.randint(400, 533);
    set_position({x, y});
    m_sprite = attach_component(make_sprite(assets::scaled_sprite("enemy1.png", huge_x, huge_y), {x, y}));
}

void EnemyEntity::_tick() {
    double const floor_line = 602 - huge_y;
    if (position().y >= floor_line)
        return;
    // Looks 10 pixels ahead whatever the frame time, then lands exactly on the line.
    if (position().y + 10 >= floor_line)
        position().y += floor_line - position().y;
    else
        position().y += 300 * game().delta_time;
}

} // namespace vorlix
