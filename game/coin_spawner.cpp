#include "game/coin_spawner.h"

#include "engine/core/log.h"
#include "engine/game.h"
#include "game/coins.h"
#include "game/feedback.h"
#include "game/shopkeeper.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#ifdef __EMSCRIPTEN__
#include <fmt/format.h>
#endif

namespace vorlix {

namespace {

template <typename T> CoinKind kind_of() {
    return {typeid(T), [](double x, double y) -> RefPtr<Entity> { return make<T>(x, y); }};
}

} // namespace

std::vector<CoinSpawner::Setup> const& CoinSpawner::coins_list_setup() {
    static std::vector<Setup> const table{
        {kind_of<ClassicCoinEntity>(), 1, 1.0},
        {kind_of<WizardCoinEntity>(), 2, 0.8},
    };
    return table;
}

std::vector<CoinKind> CoinSpawner::get_coin_list() {
    std::vector<CoinKind> kinds;
    for (auto const& setup : coins_list_setup())
        kinds.push_back(setup.kind);
    return kinds;
}

CoinSpawner::CoinSpawner() {
    spawn_points = compute_spawn_point();
}

double CoinSpawner::compute_spawn_point() const {
    // Binet's formula, each operation rounded to a double: for levels 1 to 71 the result
    // lies in [F(level), F(level) + 1), so spending whole costs keeps the same purchases.
    double const root5 = std::sqrt(5.0);
    double const phi = (1 + root5) / 2;
    double const factor = 1 / root5;
    double const conjugate = -1 / phi;
    double const difference = std::pow(phi, level) - std::pow(conjugate, level);
    return factor * difference;
}

void CoinSpawner::spawn_listing() {
    log_line("spawnpoint : " + format_shortest(spawn_points));
    auto& random = game().random();
    auto const& table = coins_list_setup();
    for (int i = -1; i >= -static_cast<int>(table.size()); --i) {
        auto const& setup = table[table.size() + static_cast<std::size_t>(i)];
        log_line("i : " + std::to_string(i));
        log_line("cost : " + std::to_string(setup.cost));
        // A draw is made only while the points cover the cost.
        while (spawn_points >= setup.cost && random.randint(1, 100) / 100.0 >= 1 - setup.chance) {
            spawn_points -= setup.cost;
            log_line("spawnpoint : " + format_shortest(spawn_points));
            spawn_list.push_back(setup.kind);
        }
    }
    random.shuffle(spawn_list);
}

bool CoinSpawner::no_coins() const {
    // Every tick: straight from the table, without building the list.
    auto const& world = *game().world;
    for (auto const& setup : coins_list_setup()) {
        if (world.count_entities(setup.kind.type) != 0)
            return false;
    }
    return true;
}

void CoinSpawner::_tick() {
    double const d = game().delta_time;
    if (wave) {
        spawn_listing();
        wave = false;
        feedback::wave_listed(level);
    }
    if (paused)
        return;
    if (spawn_timer <= 0 && !spawn_list.empty()) {
        CoinKind const kind = spawn_list.back();
        spawn_list.pop_back();
        // The spawner's draw comes before the coin's own.
        int const y = game().random().randint(258, 503);
        game().world->spawn_entity(kind.construct(0, y));
        spawn_timer = spawn_cooldown;
        pre_wave_timer = 5;
        pre_wave_counter = false;
    }
    spawn_timer -= d;
    if (no_coins() && !pre_wave_counter) {
        ++level;
        spawn_list.clear();
        spawn_points = compute_spawn_point();
        pre_wave_counter = true;
        powerup_time = true;
    }
    if (pre_wave_counter) {
        if (powerup_time && pre_wave_timer < 3)
            show_powerup_menu();
        else if (pre_wave_timer > 0)
            pre_wave_timer -= d;
        else
            wave = true;
    }
}

void CoinSpawner::show_powerup_menu() {
    paused = true;
    auto shopkeeper = make<ZubrikBoss>();
    // Strong: at game over the shopkeeper goes after this spawner and still calls it.
    // The spawner holds nothing of the shopkeeper, so this makes no loop.
    shopkeeper->destroyed_notifiers.append([self = RefPtr<CoinSpawner>(this)] { self->paused = false; });
    game().world->spawn_entity(shopkeeper);
    powerup_time = false;
}

namespace {

struct Digits {
    std::string digits;
    int exponent; // of the first digit
};

// The shortest digits that read back as the positive, finite `value`.
Digits shortest_digits(double value) {
#ifdef __EMSCRIPTEN__
    // Emscripten's C++ library has no floating-point to_chars; {fmt} finds the same
    // shortest round-trip digits, written plain or with an exponent.
    std::string const text = fmt::format("{}", value);
#else
    char buffer[64];
    auto const result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string const text(buffer, result.ptr);
#endif
    auto const e = text.find('e');
    std::string digits = text.substr(0, e);
    int exponent = e == std::string::npos ? 0 : std::atoi(text.c_str() + e + 1);
    auto const dot = digits.find('.');
    exponent += static_cast<int>(dot == std::string::npos ? digits.size() : dot) - 1;
    if (dot != std::string::npos)
        digits.erase(dot, 1);
    // Zeros before the first digit (0.001) or after the last (100) are placement only.
    auto const first = digits.find_first_not_of('0');
    exponent -= static_cast<int>(first);
    digits.erase(0, first);
    digits.erase(digits.find_last_not_of('0') + 1);
    return {digits, exponent};
}

} // namespace

std::string format_shortest(double value) {
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    if (value == 0)
        return std::signbit(value) ? "-0.0" : "0.0";
    std::string const sign = std::signbit(value) ? "-" : "";
    auto const [digits, exponent] = shortest_digits(std::fabs(value));

    if (exponent < -4 || exponent >= 16) {
        std::string text = sign + digits.substr(0, 1);
        // Appended apart: GCC 12 warns falsely (-Wrestrict) on "." + std::string in release
        // builds.
        if (digits.size() > 1) {
            text += '.';
            text += digits.substr(1);
        }
        char exponent_text[16];
        std::snprintf(exponent_text, sizeof exponent_text, "e%c%02d", exponent < 0 ? '-' : '+',
                      std::abs(exponent));
        return text + exponent_text;
    }
    if (exponent < 0)
        return sign + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    auto const whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole)
        return sign + digits + std::string(whole - digits.size(), '0') + ".0";
    return sign + digits.substr(0, whole) + "." + digits.substr(whole);
}

} // namespace vorlix
