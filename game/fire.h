#pragma once

// The player's fire, the dragons it shoots and the enemy figures a kill drops.

#include "engine/systems/collision.h"
#include "engine/systems/event.h"
#include "engine/systems/rendering.h"
#include "game/powers.h"

namespace vorlix {

class FireEntity final : public Entity, public EventConsumer {
    VORLIX_OBJECT(FireEntity, Entity, EventConsumer)
public:
    FireEntity(double x, double y);

    RefPtr<Powers> powers;
    // Time left before the next shot; set when a dragon leaves, never increased.
    double timer = 0.1;
    RefPtr<Surface> huge_fire_sprite;
    // A mouse press reached the fire and the trigger has been held since.
    bool click_allowed = false;

    void add_y(double add);
    bool consume_event(Event const& event) override;
    int get_priority() const override { return -1; }
    void _tick() override;
    void spawn_dragon();

private:
    RefPtr<VorlixSprite> m_sprite;
    RefPtr<CollisionHitBox> m_hit_box;
};

class DragonEntity final : public Entity, public ReactsToCollisions {
    VORLIX_OBJECT(DragonEntity, Entity, ReactsToCollisions)
public:
    DragonEntity(int durability, double x, double y);

    // Coins left to destroy; the dragon dies with the last.
    int durability;

    void _tick() override;
    void _on_collide(Entity& other) override;

private:
    RefPtr<VorlixSprite> m_sprite;
    RefPtr<CollisionHitBox> m_hit_box;
};

// One figure per enemy won: falls to the floor line at the right and stays there.
class EnemyEntity final : public Entity {
    VORLIX_OBJECT(EnemyEntity, Entity)
public:
    EnemyEntity();

    int const huge_x = 34;
    int const huge_y = 54;

    void _tick() override;

private:
    RefPtr<VorlixSprite> m_sprite;
};

} // namespace vorlix
