#pragma once

// The upgrade ledger: the fire's pierce count and cooldown, with the price of the next
// purchase of each, paid in enemies.

#include "engine/core/ref.h"

namespace vorlix {

class Powers final : public RefCounted {
public:
    // An offer: the value now, the value after the purchase and its price in enemies.
    template <typename T> struct Upgrade {
        T old_value;
        T new_value;
        int cost;
    };

    int coins_pierced = 1;
    int coins_pierced_upgrade_cost = 50;
    // The cooldown between two dragons, in seconds, despite the name.
    double fire_rate = 1;
    int fire_rate_upgrade_cost = 10;

    Upgrade<double> next_fire_rate_upgrade() const;
    // Each purchase goes through only when the enemies cover its price; otherwise nothing
    // changes.
    void upgrade_fire_rate();
    Upgrade<int> next_coins_pierced_upgrade() const;
    void upgrade_coins_pierced();
};

} // namespace vorlix
