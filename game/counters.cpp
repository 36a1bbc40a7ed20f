#include "game/counters.h"

#include "engine/fonts.h"
#include "engine/game.h"
#include "game/vorlix.h"

namespace vorlix {

void basic_score(int value) {
    score = value;
}

void add_score(int value) {
    score += value;
}

void basic_enemy(int value) {
    enemy = value;
}

void modify_enemy(int amount) {
    enemy += amount;
}

void basic_life(int value) {
    life = value;
}

void modify_life(int amount) {
    life += amount;
    if (life <= 0)
        end_game();
}

CounterTextEntity::CounterTextEntity(Vector2 position, int layer) {
    set_position(position);
    // The placeholder is replaced in the text's first tick, before anything is drawn.
    text_sprite = make_sprite(EMPTY_SURFACE(), {0, 0});
    text_sprite->layer = layer;
    attach_component(text_sprite);
}

void CounterTextEntity::show(std::string const& text, Color color) {
    text_sprite->image = fonts::default_font().render(text, color);
    text_sprite->dirty = 1;
}

// Constructing a text resets its counter: that is how a new game starts from 0, 0 and 1.
// The x of the score text stays 0 until its first rendering centres it.
ScoreText::ScoreText(double y) : CounterTextEntity({0, y}, 200) {
    basic_score(0);
}

void ScoreText::_tick() {
    if (previous_score == score)
        return;
    show("SCORE : " + std::to_string(score), {255, 255, 255});
    // Centred again at every change; a half pixel stays in the position.
    position().x = (game().viewport().x - text_sprite->image->width()) / 2;
    previous_score = score;
}

EnemyText::EnemyText(double x, double y) : CounterTextEntity({x, y}, 300) {
    basic_enemy(0);
}

void EnemyText::_tick() {
    if (previous_enemy == enemy)
        return;
    show("ENEMY : " + std::to_string(enemy), {255, 255, 255});
    previous_enemy = enemy;
}

LifeText::LifeText(double x, double y) : CounterTextEntity({x, y}, 300) {
    basic_life(1);
}

void LifeText::_tick() {
    if (life == 0)
        end_game();
    if (previous_life == life)
        return;
    show("LIFE : " + std::to_string(life), {255, 0, 0});
    previous_life = life;
}

} // namespace vorlix
