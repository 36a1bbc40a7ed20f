#include "game/vorlix.h"

#include "engine/assets.h"
#include "engine/fonts.h"
#include "engine/game.h"
#include "engine/systems/input.h"
#include "engine/systems/rendering.h"
#include "game/coin_spawner.h"
#include "game/coins.h"
#include "game/counters.h"
#include "game/fire.h"
#include "game/grounds.h"
#include "game/listener.h"
#include "game/shopkeeper.h"

#include <optional>

namespace vorlix {

namespace {

void destroy_every_entity() {
    for (auto const& entity : game().world->get_entities())
        game().world->destroy_entity(*entity);
}

// Each one spawned before the next is made, so the ids follow the list.
template <typename T, typename... Args> void spawn(Args... args) {
    game().world->spawn_entity(make<T>(args...));
}

// The last wave listed in this game.
int wave_reached() {
    for (auto const& spawner : game().world->get_entities<CoinSpawner>())
        return std::max(1, spawner->listed_level);
    return 1;
}

} // namespace

std::span<GamePicture const> game_pictures() {
    static constexpr GamePicture pictures[] = {
        {"sprites", "start_game_button.png"},
        {"sprites", "restart_button.png"},
        {"sprites", "fire.png"},
        {"sprites", "dragon.png"},
        {"sprites", "enemy1.png"},
        {"sprites", "classic_coin.png"},
        {"sprites", "wizard_coin.png"},
        {"sprites", "wizard_projectile.png"},
        {"sprites", "boss.png"},
        {"grounds", "menu_background.png"},
        {"grounds", "background.png"},
        {"grounds", "foreground.png"},
        {"grounds", "objects.png"},
        {"grounds", "game_over.png"},
        {"ui", "shop_menu.png"},
    };
    return pictures;
}

void load_game_pictures() {
    for (auto const& picture : game_pictures())
        assets::load(picture.folder, picture.name);
}

void prepare_game_drawing() {
    // The pictures drawn as sprites, at the sizes the entities scale them to; the
    // backgrounds are painted from a copy of their own and need nothing here.
    struct Scaled {
        char const* name;
        int width;
        int height;
    };
    static constexpr Scaled scaled[] = {
        {"start_game_button.png", 400, 120},
        {"restart_button.png", 400, 120},
        {"fire.png", 90, 90},
        {"dragon.png", 60, 43},
        {"enemy1.png", 34, 54},
        {"wizard_projectile.png", 94, 38},
        {"boss.png", ZubrikBoss::size, ZubrikBoss::size},
    };
    Surface const& screen = game().platform().screen();
    for (auto const& picture : scaled)
        assets::scaled_sprite(picture.name, picture.width, picture.height)->prepare_drawing_onto(screen);
    // Every size a coin may draw: the first comes in the frame the game starts.
    for (int size = min_coin_size; size <= max_coin_size; ++size)
        for (char const* coin : {"classic_coin.png", "wizard_coin.png"})
            assets::scaled_sprite(coin, size, size)->prepare_drawing_onto(screen);
    for (char const* scenery : {"foreground.png", "objects.png"})
        assets::grounds(scenery)->prepare_drawing_onto(screen);
    assets::ui("shop_menu.png")->prepare_drawing_onto(screen);
    // SDL_ttf keeps each glyph once drawn: the counters' first texts find theirs ready.
    if (fonts::is_live())
        fonts::default_font().render("SCORE : ENEMY LIFE 0123456789", {255, 255, 255});
}

void set_up_game() {
    // Every picture is read before the first frame, so a missing one stops the game now
    // rather than minutes into it.
    load_game_pictures();
    game().initialize_game();
    game().on_start(prepare_game_drawing);
    game().on_start(start_menu);
    game().log_fps = false;
}

void launch_game() {
    set_up_game();
    game().start();
}

void start_menu() {
    game().renderer->set_background(assets::grounds("menu_background.png"));
    spawn<StartButtonEntity>();
    tell(&GameListener::start_screen);
}

void game_start() {
    game().renderer->set_background(assets::grounds("background.png"));
    spawn<Foreground>();
    spawn<Objects>();
    spawn<FireEntity>(1024.0, 315.0);
    spawn<CoinSpawner>();
    spawn<ScoreText>();
    spawn<EnemyText>();
    spawn<LifeText>();
    tell(&GameListener::game_started);
}

void end_game() {
    if (game_over)
        return;
    game_over = true;
    game().renderer->set_background(assets::grounds("game_over.png"));
    tell(&GameListener::game_lost, GameResult{score, wave_reached()});
    for (auto const& entity : game().world->get_entities()) {
        auto const* survivor = dynamic_cast<SurvivesGameOver const*>(entity.ptr());
        if (!survivor || !survivor->survive_game_over())
            game().world->destroy_entity(*entity);
    }
    spawn<RestartButtonEntity>();
}

void reset_game_state() {
    game_over = false;
    score = 0;
    enemy = 0;
    life = 1;
}

ScreenButtonEntity::ScreenButtonEntity(double x, double y, char const* picture) {
    set_position({x - huge_x / 2.0, y - huge_y / 2.0});
    huge_button_sprite = assets::scaled_sprite(picture, huge_x, huge_y);
    m_sprite = attach_component(make_sprite(huge_button_sprite, position()));
    // Made with the button, so that its memory does not depend on where the pointer went.
    m_hover_picture = huge_button_sprite->brightened(0.3);
}

void ScreenButtonEntity::show_hover(bool on) {
    auto const& wanted = on ? m_hover_picture : huge_button_sprite;
    if (m_sprite->image == wanted)
        return;
    m_sprite->image = wanted;
    m_sprite->dirty = 1;
}

bool ScreenButtonEntity::is_pointer_on() const {
    Vector2 const pointer = game().input->get_mouse_position();
    return position().x <= pointer.x && pointer.x <= position().x + huge_x && position().y <= pointer.y &&
           pointer.y <= position().y + huge_y;
}

StartButtonEntity::StartButtonEntity(double x, double y)
    : ScreenButtonEntity(x, y, "start_game_button.png") {}

// Polls the held button rather than a click, so a press dragged onto it counts too.
void StartButtonEntity::_tick() {
    bool const on = is_pointer_on();
    show_hover(on);
    if (!on || !game().input->is_mouse_left_click_down())
        return;
    tell(&GameListener::button_pressed);
    destroy_every_entity();
    game_start();
}

RestartButtonEntity::RestartButtonEntity(double x, double y)
    : ScreenButtonEntity(x, y, "restart_button.png") {}

void RestartButtonEntity::_tick() {
    bool const on = is_pointer_on();
    show_hover(on);
    if (!on || !game().input->is_mouse_left_click_down())
        return;
    tell(&GameListener::button_pressed);
    destroy_every_entity();
    game_over = false;
    game_start();
}

} // namespace vorlix
