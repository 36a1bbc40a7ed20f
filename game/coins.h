#pragma once

// The coins of a wave and the wizard coins' shots. Classic coins cross the window; wizard
// coins stop at the shooting line and shoot at the fire.

#include "engine/systems/collision.h"
#include "engine/systems/rendering.h"

namespace vorlix {

// A coin's side in pixels is drawn between these, both included.
constexpr int min_coin_size = 32;
constexpr int max_coin_size = 64;

// What every coin kind has: the reward its killer earns.
class Coin {
public:
    explicit Coin(int reward) : reward(reward) {}
    virtual ~Coin() = default;
    int const reward;
};

class ClassicCoinEntity final : public Entity, public Coin {
    VORLIX_OBJECT(ClassicCoinEntity, Entity)
public:
    ClassicCoinEntity(double x, double y);

    int size = 0;
    RefPtr<Surface> huge_coin_sprite;

    void _tick() override;

private:
    RefPtr<VorlixSprite> m_sprite;
    RefPtr<CollisionHitBox> m_hit_box;
};

class WizardCoinEntity final : public Entity, public Coin {
    VORLIX_OBJECT(WizardCoinEntity, Entity)
public:
    static constexpr double shooting_line = 575;

    WizardCoinEntity(double x, double y);

    // Where the coin rests while it does not tremble.
    Vector2 position_backup;
    int shoot_cooldown;
    double timer;
    int size = 0;
    RefPtr<Surface> huge_coin_sprite;

    // Counts from the next shot on.
    void set_cooldown(int value) { shoot_cooldown = value; }
    void _tick() override;

private:
    RefPtr<VorlixSprite> m_sprite;
    RefPtr<CollisionHitBox> m_hit_box;
};

class WizardProjectileEntity final : public Entity, public ReactsToCollisions {
    VORLIX_OBJECT(WizardProjectileEntity, Entity, ReactsToCollisions)
public:
    WizardProjectileEntity(double x, double y);

    void _tick() override;
    void _on_collide(Entity& other) override;

private:
    RefPtr<VorlixSprite> m_sprite;
    RefPtr<CollisionHitBox> m_hit_box;
};

} // namespace vorlix
