#pragma once

// What the player sees in the field: a burst and the reward rising where a coin dies, and a
// flash on the fire when it blocks a shot. The sparks draw from a generator of their own,
// seeded from the run's seed, so that a replay shows the same and the rules' draws never move.

#include "app/feedback/effects.h"
#include "engine/core/random.h"
#include "game/listener.h"

#include <memory>

namespace vorlix {

class TextLayout;

class WorldEffects final : public GameListener {
public:
    // Above every entity of the world.
    static constexpr int layer = 1000;

    // Needs the game's systems; listens to the rules until destroyed.
    explicit WorldEffects(TextLayout const& text);
    ~WorldEffects() override;
    WorldEffects(WorldEffects const&) = delete;
    WorldEffects& operator=(WorldEffects const&) = delete;

    void game_started() override;
    void coin_hit(Entity const& coin, int reward) override;
    void shot_blocked(Entity const& fire) override;
    void game_lost(GameResult const& result) override;

private:
    TextLayout const& m_text;
    SystemRandom m_random;
    Effects m_effects;
    std::unique_ptr<FrameHook> m_hook;
};

} // namespace vorlix
