#pragma once

// The waves: each level's budget is its Fibonacci number, spent on coin kinds, shuffled
// and released at the left edge; between waves the shopkeeper visits.

#include "engine/systems/world.h"

#include <string>
#include <typeindex>
#include <vector>

namespace vorlix {

// A coin class the spawner can make.
struct CoinKind {
    std::type_index type;
    RefPtr<Entity> (*construct)(double x, double y);
};

class CoinSpawner final : public Entity {
    VORLIX_OBJECT(CoinSpawner, Entity)
public:
    struct Setup {
        CoinKind kind;
        int cost;
        double chance;
    };
    static std::vector<Setup> const& coins_list_setup();
    static std::vector<CoinKind> get_coin_list();

    CoinSpawner();

    int level = 1;
    // The last level listed as a wave, 0 before the first.
    int listed_level = 0;
    double spawn_points;
    // The next tick lists a new wave.
    bool wave = true;
    double spawn_cooldown = 0.3;
    double spawn_timer = 0;
    bool pre_wave_counter = false;
    double pre_wave_timer = 5;
    // The shopkeeper is in the world; the spawner waits for it.
    bool paused = false;
    bool powerup_time = false;
    std::vector<CoinKind> spawn_list;

    double compute_spawn_point() const;
    void spawn_listing();
    bool no_coins() const;
    void _tick() override;
    void show_powerup_menu();
};

} // namespace vorlix
