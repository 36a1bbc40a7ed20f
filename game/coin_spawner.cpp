#include "game/coin_spawner.h"

#include "engine/core/log.h"
#include "engine/core/number_text.h"
#include "engine/game.h"
#include "game/coins.h"
#include "game/listener.h"
#include "game/shopkeeper.h"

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
        listed_level = level;
        tell(&GameListener::wave_listed, level);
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

} // namespace vorlix
