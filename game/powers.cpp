#include "game/powers.h"

#include "game/counters.h"

#include <cmath>

namespace vorlix {

Powers::Upgrade<double> Powers::next_fire_rate_upgrade() const {
    return {fire_rate, fire_rate * 0.78, fire_rate_upgrade_cost};
}

void Powers::upgrade_fire_rate() {
    auto const offer = next_fire_rate_upgrade();
    if (offer.cost > enemy)
        return;
    modify_enemy(-offer.cost);
    fire_rate = offer.new_value;
    // Each step rounded to a double on its own (the build keeps floating-point contraction
    // off): 35 * 1.4 is exactly 49 in doubles, so the next price is 51, not 50.
    double const scaled = static_cast<double>(fire_rate_upgrade_cost) * 1.4;
    double const raised = scaled + 2;
    fire_rate_upgrade_cost = static_cast<int>(raised);
}

Powers::Upgrade<int> Powers::next_coins_pierced_upgrade() const {
    return {coins_pierced, coins_pierced + 1, coins_pierced_upgrade_cost};
}

void Powers::upgrade_coins_pierced() {
    auto const offer = next_coins_pierced_upgrade();
    if (offer.cost > enemy)
        return;
    modify_enemy(-offer.cost);
    coins_pierced = offer.new_value;
    coins_pierced_upgrade_cost =
        static_cast<int>(std::pow(static_cast<double>(coins_pierced_upgrade_cost + 15), 1.15));
}

} // namespace vorlix
