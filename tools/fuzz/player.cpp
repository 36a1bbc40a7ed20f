#include "tools/fuzz/player.h"

#include "engine/systems/world.h"
#include "game/coins.h"
#include "game/fire.h"
#include "game/powerup_menu.h"
#include "game/shopkeeper.h"
#include "game/vorlix.h"
#include "tools/fuzz/entities.h"

#include <algorithm>

namespace vorlix::fuzz {

// Where two draws make one move or press, each goes into a local of its own first, in the
// order the first builds (GCC, which evaluates arguments right to left) took them, so that
// a seed plays as it always did.

Player::Player(std::uint64_t seed) : m_random(seed ^ 0x9e3779b97f4a7c15ULL) {}

Player::Plan Player::plan() {
    m_plan = {};
    m_plan.milliseconds = frame_length();
    release_due();
    auto const& world = *game().world;
    aim_at_screen(world);
    play(world);
    noise();
    return std::move(m_plan);
}

std::uint32_t Player::frame_length() {
    int const draw = roll(1, 1000);
    if (draw <= 3) {
        // A stall: the window dragged, the machine busy.
        return static_cast<std::uint32_t>(one_in(4) ? roll(1000, 3000) : roll(100, 900));
    }
    if (draw <= 8)
        return static_cast<std::uint32_t>(roll(0, 3));
    return static_cast<std::uint32_t>(roll(15, 17));
}

void Player::move(int x, int y) {
    m_x = x;
    m_y = y;
    m_plan.events.push_back(Event::mouse_motion(x, y));
}

void Player::move_anywhere() {
    // Mostly inside the window, sometimes just past its edges.
    if (one_in(10)) {
        int const y = roll(-40, Game::window_height + 40);
        int const x = roll(-40, Game::window_width + 40);
        move(x, y);
    } else {
        int const y = roll(0, Game::window_height - 1);
        int const x = roll(0, Game::window_width - 1);
        move(x, y);
    }
}

// A point inside the area, on its very edges now and then, or one pixel outside.
void Player::move_into(Area area) {
    int const x0 = static_cast<int>(area.x);
    int const y0 = static_cast<int>(area.y);
    int const x1 = static_cast<int>(area.x + area.w);
    int const y1 = static_cast<int>(area.y + area.h);
    switch (roll(0, 9)) {
    case 0: {
        int const y = roll(y0, y1);
        int const x = one_in(2) ? x0 : x1;
        move(x, y);
        break;
    }
    case 1: {
        int const y = one_in(2) ? y0 - 1 : y1 + 1;
        int const x = roll(x0, x1);
        move(x, y);
        break;
    }
    default: {
        int const y = roll(y0 + 1, std::max(y0 + 1, y1 - 1));
        int const x = roll(x0 + 1, std::max(x0 + 1, x1 - 1));
        move(x, y);
    }
    }
}

void Player::press(MouseButton button, int hold_frames) {
    m_plan.events.push_back(Event::mouse_press(button, m_x, m_y));
    m_buttons[button] = hold_frames;
}

void Player::release(MouseButton button) {
    m_plan.events.push_back(Event::mouse_release(button, m_x, m_y));
    m_buttons.erase(button);
}

void Player::key_down(Key key, int hold_frames) {
    m_plan.events.push_back(Event::key_press(key));
    m_keys[key] = hold_frames;
}

void Player::key_up(Key key) {
    m_plan.events.push_back(Event::key_release(key));
    m_keys.erase(key);
}

MouseButton Player::any_button() {
    int const draw = roll(1, 10);
    return draw <= 7 ? MouseButton::Left : draw <= 8 ? MouseButton::Middle : MouseButton::Right;
}

// Held buttons and keys let go when their time is up, sometimes after the pointer left.
void Player::release_due() {
    for (auto const& [button, frames] : std::map(m_buttons)) {
        if (frames > 0) {
            --m_buttons[button];
            continue;
        }
        if (one_in(6))
            move_anywhere();
        release(button);
    }
    for (auto const& [key, frames] : std::map(m_keys)) {
        if (frames > 0)
            --m_keys[key];
        else
            key_up(key);
    }
}

void Player::click_in(Area area, int longest_hold) {
    move_into(area);
    int const hold = roll(0, longest_hold);
    MouseButton const button = one_in(8) ? any_button() : MouseButton::Left;
    press(button, hold);
}

void Player::aim_at_screen(WorldSystem const& world) {
    if (auto start = first<StartButtonEntity>(world); start && one_in(25))
        click_in({start->position().x, start->position().y, double(start->huge_x), double(start->huge_y)},
                 20);
    if (auto restart = first<RestartButtonEntity>(world); restart && one_in(40))
        click_in(
            {restart->position().x, restart->position().y, double(restart->huge_x), double(restart->huge_y)},
            20);
    if (auto boss = first<ZubrikBoss>(world); boss && one_in(boss->click_timer ? 15 : 200)) {
        Rect const rect = boss->sprite->rect;
        click_in({double(rect.x), double(rect.y), double(rect.w), double(rect.h)}, 10);
    }
    if (auto shop = first<PowerupMenu>(world)) {
        if (one_in(12)) {
            std::array<RefPtr<Button<TextBlock>>, 3> const buttons{shop->coins_pierced_upgrade_buy_button,
                                                                   shop->fire_rate_upgrade_buy_button,
                                                                   shop->close_button};
            // The close button less often, so that purchases get their chance.
            auto const& button = buttons[static_cast<std::size_t>(one_in(4) ? 2 : roll(0, 1))];
            click_in({button->position().x, button->position().y, button->size().x, button->size().y}, 8);
        }
        if (one_in(150))
            key_down(SDLK_ESCAPE, roll(0, 5));
    }
}

void Player::play(WorldSystem const& world) {
    if (--m_style_frames <= 0) {
        int const draw = roll(1, 20);
        m_style = draw <= 12 ? Style::Aim : draw <= 17 ? Style::Wild : Style::Calm;
        m_style_frames = roll(60, 1200);
    }
    auto const fire = first<FireEntity>(world);
    switch (m_style) {
    case Style::Aim:
        if (fire)
            aim(world, *fire);
        break;
    case Style::Wild:
        if (one_in(8))
            toggle(played_keys[static_cast<std::size_t>(roll(0, static_cast<int>(played_keys.size()) - 1))]);
        if (one_in(10))
            move_anywhere();
        if (one_in(25)) {
            move_anywhere();
            int const hold = roll(0, 90);
            press(any_button(), hold);
        }
        break;
    case Style::Calm:
        for (Key key : played_keys)
            if (held(key) && one_in(30))
                key_up(key);
        break;
    }
    // A paused game is resumed soon; a running one is paused now and then.
    if (game().time_factor == 0 ? one_in(60) : one_in(2500))
        key_down(SDLK_ESCAPE, roll(0, 10));
}

// Steers the dragons' lane onto the coin nearest the right edge and shoots.
void Player::aim(WorldSystem const& world, FireEntity const& fire) {
    RefPtr<Entity> target;
    int size = 0;
    for (auto const& coin : world.get_entities<ClassicCoinEntity>())
        if (!target || coin->position().x > target->position().x) {
            target = coin;
            size = coin->size;
        }
    for (auto const& coin : world.get_entities<WizardCoinEntity>())
        if (!target || coin->position().x > target->position().x) {
            target = coin;
            size = coin->size;
        }
    Key want = SDLK_UNKNOWN;
    if (target) {
        // A dragon leaves 30 pixels below the fire's top and is 43 pixels high.
        double const lane = fire.position().y + 51;
        double const centre = target->position().y + size / 2.0;
        if (lane < centre - 8)
            want = SDLK_DOWN;
        else if (lane > centre + 8)
            want = SDLK_UP;
    }
    for (Key key : {SDLK_UP, SDLK_DOWN}) {
        if (key == want && !held(key))
            key_down(key, 10'000);
        else if (key != want && held(key))
            key_up(key);
    }
    if (!held(SDLK_SPACE) && one_in(3))
        key_down(SDLK_SPACE, roll(30, 600));
}

void Player::toggle(Key key) {
    if (held(key))
        key_up(key);
    else
        key_down(key, roll(0, 120));
}

void Player::noise() {
    if (one_in(50))
        move_anywhere();
    if (one_in(300)) {
        move_anywhere();
        int const hold = roll(0, 30);
        press(any_button(), hold);
    }
    if (one_in(400)) {
        Key const key = all_keys[static_cast<std::size_t>(roll(0, static_cast<int>(all_keys.size()) - 1))];
        key_down(key, roll(0, 60));
    }
    // What a real platform sends too: a second press of a held key, releases of keys
    // and buttons that may not be down.
    if (one_in(2000) && !m_keys.empty())
        m_plan.events.push_back(Event::key_press(m_keys.begin()->first));
    if (one_in(2000))
        m_plan.events.push_back(Event::key_release(all_keys[0]));
    if (one_in(2000))
        m_plan.events.push_back(Event::mouse_release(any_button(), m_x, m_y));
}

} // namespace vorlix::fuzz
