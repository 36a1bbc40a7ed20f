/*
 * Moves coins and wizard shots to the right each tick and settles what happens when they arrive. A
 * classic coin that passes the right limit costs a life. A wizard coin walks to its shooting line,
 * then counts down, trembles and spawns a projectile, again and again; the projectile costs a life
 * at its own limit unless it meets the fire first. Listeners are told of an arrival or a block
 * before the entity leaves the world.
 */
#include "game/coins.h"

#include "engine/assets.h"
#include "engine/game.h"
#include "game/counters.h"
#include "game/fire.h"
#include "game/listener.h"

namespace vorlix {

namespace {

// Speeds are per second of delta_time: over a step of 0.02 a coin moves 4 and a shot 12.
constexpr double coin_speed = 200;
constexpr double projectile_speed = 600;

} // namespace

ClassicCoinEntity::ClassicCoinEntity(double x, double y) : Coin(1) {
    set_position({x, y});
    size = game().random().randint(min_coin_size, max_coin_size);
    huge_coin_sprite = assets::scaled_sprite("classic_coin.png", size, size);
    m_sprite = attach_component(make_sprite(huge_coin_sprite, {x, y}));
    m_hit_box = attach_component(make<CollisionHitBox>(true, false));
}

void ClassicCoinEntity::_tick() {
    position().x += coin_speed * game().delta_time;
    if (position().x > 1280) {
        tell(&GameListener::got_through, *this);
        // Gone before the life is lowered, so a game over finds it destroyed already.
        game().world->destroy_entity(*this);
        modify_life(-1);
    }
}

WizardCoinEntity::WizardCoinEntity(double x, double y) : Coin(2) {
    set_position({x, y});
    position_backup = position();
    // Whole seconds, 1 or 2. It is drawn before the size, and swapping the two draws would change
    // what a given random sequence produces.
    shoot_cooldown = game().random().randint(1, 2);
    timer = shoot_cooldown;
    size = game().random().randint(min_coin_size, max_coin_size);
    huge_coin_sprite = assets::scaled_sprite("wizard_coin.png", size, size);
    m_sprite = attach_component(make_sprite(huge_coin_sprite, {x, y}));
    m_hit_box = attach_component(make<CollisionHitBox>(true, false));
}

void WizardCoinEntity::_tick() {
    double const d = game().delta_time;
    auto& random = game().random();
    if (position().x >= shooting_line) {
        double const before = timer;
        timer -= d;
        // True just on the tick that crosses 0.5: going from 0.55 to 0.45 tells the listeners, and
        // the next tick starts below 0.5 and does not.
        if (before >= 0.5 && timer < 0.5)
            tell(&GameListener::wizard_trembles);
        if (timer <= 0) {
            int const n = random.randint(-19, 19);
            game().world->spawn_entity(make<WizardProjectileEntity>(position().x, position().y - n));
            tell(&GameListener::wizard_shot);
            timer = shoot_cooldown;
            // Back to rest after the shot. The timer is full again, so the branch below stores
            // this position and not a shaken one.
            position() = position_backup;
        }
    } else {
        position().x += coin_speed * d;
    }
    // The last half second before a shot trembles around the rest position.
    if (timer < 0.5 && game().time_factor != 0) {
        // Offsets are taken from the backup, not from the last shaken position, so while time runs
        // the shakes do not add up.
        position().x = position_backup.x + random.randint(-4, 4);
        position().y = position_backup.y + random.randint(-4, 4);
    } else {
        position_backup = position();
    }
}

WizardProjectileEntity::WizardProjectileEntity(double x, double y) {
    set_position({x, y});
    m_sprite = attach_component(make_sprite(assets::scaled_sprite("wizard_projectile.png", 94, 38), {x, y}));
    m_hit_box = attach_component(make<CollisionHitBox>(true, false));
}

void WizardProjectileEntity::_tick() {
    position().x += projectile_speed * game().delta_time;
    if (position().x > 1200) {
        tell(&GameListener::got_through, *this);
        game().world->destroy_entity(*this);
        modify_life(-1);
    }
}

void WizardProjectileEntity::_on_collide(Entity& other) {
    // The fire's body is the shield; everything else lets the shot through.
    if (dynamic_cast<FireEntity*>(&other)) {
        tell(&GameListener::shot_blocked, other);
        game().world->destroy_entity(*this);
    }
}

} // namespace vorlix
