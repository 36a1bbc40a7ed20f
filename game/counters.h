#pragma once

// The three counters a game shares (score, enemies, life) and the texts that show them.
// Constructing a text resets its counter; a text renders again only when its value changed.

#include "engine/core/color.h"
#include "engine/systems/rendering.h"

#include <string>

namespace vorlix {

inline int score = 0;
inline int enemy = 0;
inline int life = 1;

void basic_score(int value);
void add_score(int value);
void basic_enemy(int value);
void modify_enemy(int amount);
void basic_life(int value);
// Ends the game when the life drops to 0 or below.
void modify_life(int amount);

// What end_game reads to decide which entities outlive a game over.
class SurvivesGameOver {
public:
    virtual ~SurvivesGameOver() = default;
    virtual bool survive_game_over() const = 0;
};

// The text's sprite starts on a placeholder image and follows the entity from its first tick.
class CounterTextEntity : public Entity, public SurvivesGameOver {
    VORLIX_OBJECT(CounterTextEntity, Entity)
public:
    RefPtr<VorlixSprite> text_sprite;

protected:
    CounterTextEntity(Vector2 position, int layer);
    // Renders `text` into the sprite and marks it for redraw.
    void show(std::string const& text, Color color);
};

class ScoreText final : public CounterTextEntity {
    VORLIX_OBJECT(ScoreText, CounterTextEntity)
public:
    explicit ScoreText(double y = 670);
    int previous_score = -1;
    bool survive_game_over() const override { return true; }
    void _tick() override;
};

class EnemyText final : public CounterTextEntity {
    VORLIX_OBJECT(EnemyText, CounterTextEntity)
public:
    explicit EnemyText(double x = 1161, double y = 612);
    int previous_enemy = -1;
    bool survive_game_over() const override { return false; }
    void _tick() override;
};

class LifeText final : public CounterTextEntity {
    VORLIX_OBJECT(LifeText, CounterTextEntity)
public:
    explicit LifeText(double x = 1161, double y = 28);
    int previous_life = 0;
    bool survive_game_over() const override { return false; }
    void _tick() override;
};

} // namespace vorlix
