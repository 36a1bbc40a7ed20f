#pragma once

// What the player sees in the field: a burst and the reward rising where a coin dies, and a
// flash on the fire when it blocks a shot. The sparks draw from a generator of their own,
// seeded from the run's seed, so that a replay shows the same and the rules' draws never move.

#include "app/feedback/effects.h"
#include "engine/core/random.h"
#include "game/listener.h"

#include <memory>
#include <vector>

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

    // Off, the flashes of hits and blocks peak at full opacity; on, at soft_flash_peak, so
    // nothing bright blinks in the field. Effects made from then on follow.
    void set_soften_flashes(bool on) { m_flash_peak = on ? soft_flash_peak : 1.0; }
    static constexpr double soft_flash_peak = 0.3;

    void game_started() override;
    void coin_hit(Entity const& coin, int reward) override;
    void shot_blocked(Entity const& fire) override;
    void game_lost(GameResult const& result) override;

    // A reward's label gives way this fast to a newer one near it, so that two never
    // stack where the lane keeps killing at one place.
    static constexpr double give_way_seconds = 0.12;
    static constexpr double give_way_distance = 90;

    struct Label;

private:
    TextLayout const& m_text;
    // The labels still shown, oldest first; each effect owns its own.
    std::vector<std::weak_ptr<Label>> m_labels;
    SystemRandom m_random;
    double m_flash_peak = 1.0;
    Effects m_effects;
    std::unique_ptr<FrameHook> m_hook;
};

} // namespace vorlix
