/*
 * Checks the ledger that holds the two upgrades, their current values and the price of the next
 * purchase. Purchases are paid from the global enemy counter, so a test sets that counter with
 * basic_enemy before it buys. Two tests walk along a table of prices, one purchase per row, and
 * compare the counter with a running total. The last one tries counters at, just under and far
 * under a price, and checks that a refused purchase changes nothing.
 */
#include "game/powers.h"

#include "game/counters.h"
#include "support/gameplay.h"

#include <string>

namespace vorlix {
namespace {

// Only the shared counters are needed: the fixture puts them back before and after.
class PowersTest : public testing::GameplayFixture {};

TEST_F(PowersTest, a_new_ledger_has_the_start_values_and_offers) {
    auto const powers = make<Powers>();
    EXPECT_EQ(powers->coins_pierced, 1);
    EXPECT_EQ(powers->coins_pierced_upgrade_cost, 50);
    EXPECT_EQ(powers->fire_rate, 1.0);
    EXPECT_EQ(powers->fire_rate_upgrade_cost, 10);

    // The bindings follow the order of the offer's fields: old value, new value, cost. Asking for
    // an offer buys nothing, it only previews the next step.
    auto const [rate_old, rate_new, rate_cost] = powers->next_fire_rate_upgrade();
    EXPECT_EQ(rate_old, 1.0);
    EXPECT_EQ(rate_new, 0.78);
    EXPECT_EQ(rate_cost, 10);
    auto const [pierce_old, pierce_new, pierce_cost] = powers->next_coins_pierced_upgrade();
    EXPECT_EQ(pierce_old, 1);
    EXPECT_EQ(pierce_new, 2);
    EXPECT_EQ(pierce_cost, 50);
}

TEST_F(PowersTest, fire_rate_purchases_shrink_the_cooldown_and_raise_the_price) {
    // (cooldown, price of the next purchase) from the start. 35 * 1.4 is exactly 49 in
    // doubles, so 35 is followed by 51; 805 * 1.4 + 2 is exactly 1129.
    struct Step {
        double fire_rate;
        int cost;
    };
    // Each price is the one before times 1.4 plus 2, with the fraction dropped: 16 * 1.4 + 2 is
    // 24.4, giving 24, and 24 * 1.4 + 2 is 35.6, giving 35. The drop happens at every step, so an
    // error in one row would carry into the later ones.
    std::vector<Step> const steps{
        {1, 10},
        {0.78, 16},
        {0.6084, 24},
        {0.474552, 35},
        {0.37015056, 51},
        {0.2887174368, 73},
        {0.225199600704, 104},
        {0.17565568854912, 147},
        {0.1370114370683136, 207},
        {0.10686892091328461, 291},
        {0.08335775831236199, 409},
        {0.06501905148364235, 574},
        {0.05071486015724103, 805},
        {0.0395575909226480, 1129},
    };
    auto const powers = make<Powers>();
    // Far more than the 3875 that all the rows cost together, so no purchase in the loop is
    // refused.
    basic_enemy(100000);
    int spent = 0;
    // Never rounded: the cooldown is 1 multiplied by 0.78 once per purchase.
    double product = 1;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("after " + std::to_string(i) + " purchases");
        // The table holds decimal literals, so this check allows a few units of rounding. The next
        // one compares with the same repeated multiplication and must match to the last bit.
        EXPECT_DOUBLE_EQ(powers->fire_rate, steps[i].fire_rate);
        EXPECT_EQ(powers->fire_rate, product);
        EXPECT_EQ(powers->fire_rate_upgrade_cost, steps[i].cost);
        EXPECT_EQ(enemy, 100000 - spent);
        auto const offer = powers->next_fire_rate_upgrade();
        EXPECT_EQ(offer.old_value, powers->fire_rate);
        // Exact equality again: the offer must be worked out in the same way as the purchase, or
        // the shop would announce a value that the buyer does not get.
        EXPECT_EQ(offer.new_value, powers->fire_rate * 0.78);
        EXPECT_EQ(offer.cost, steps[i].cost);
        // Bought after the checks, so row i describes the state after i purchases. The last row's
        // purchase is made too, but its result is not looked at.
        powers->upgrade_fire_rate();
        spent += steps[i].cost;
        product *= 0.78;
    }
    // The other offer is untouched.
    EXPECT_EQ(powers->coins_pierced, 1);
    EXPECT_EQ(powers->coins_pierced_upgrade_cost, 50);
}

TEST_F(PowersTest, pierce_purchases_add_one_and_raise_the_price) {
    // (count, price of the next purchase) from the start.
    struct Step {
        int coins_pierced;
        int cost;
    };
    std::vector<Step> const steps{{1, 50}, {2, 121}, {3, 284}, {4, 703}, {5, 1925}, {6, 6039}, {7, 22353}};
    auto const powers = make<Powers>();
    basic_enemy(100000);
    int spent = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("after " + std::to_string(i) + " purchases");
        EXPECT_EQ(powers->coins_pierced, steps[i].coins_pierced);
        EXPECT_EQ(powers->coins_pierced_upgrade_cost, steps[i].cost);
        EXPECT_EQ(enemy, 100000 - spent);
        auto const offer = powers->next_coins_pierced_upgrade();
        EXPECT_EQ(offer.old_value, steps[i].coins_pierced);
        EXPECT_EQ(offer.new_value, steps[i].coins_pierced + 1);
        EXPECT_EQ(offer.cost, steps[i].cost);
        // The last row is only compared, not bought. The six purchases made cost 9122 in total,
        // well within the 100000 enemies.
        if (i + 1 < steps.size()) {
            powers->upgrade_coins_pierced();
            spent += steps[i].cost;
        }
    }
    EXPECT_EQ(powers->fire_rate, 1.0);
    EXPECT_EQ(powers->fire_rate_upgrade_cost, 10);
}

TEST_F(PowersTest, a_purchase_goes_through_only_when_the_enemies_cover_its_price) {
    struct Case {
        char const* name;
        // A pointer to member lets one loop drive both kinds of purchase.
        void (Powers::*buy)();
        // Brings the ledger to a state whose price is known.
        int purchases_before;
        int enemies;
        bool bought;
    };
    std::vector<Case> const cases{
        {"fire rate at its price", &Powers::upgrade_fire_rate, 0, 10, true},
        {"fire rate one short", &Powers::upgrade_fire_rate, 0, 9, false},
        {"fire rate with none", &Powers::upgrade_fire_rate, 0, 0, false},
        {"fire rate at a later price", &Powers::upgrade_fire_rate, 3, 35, true},
        {"fire rate one short of a later price", &Powers::upgrade_fire_rate, 3, 34, false},
        {"pierce at its price", &Powers::upgrade_coins_pierced, 0, 50, true},
        {"pierce one short", &Powers::upgrade_coins_pierced, 0, 49, false},
        {"pierce with a debt", &Powers::upgrade_coins_pierced, 0, -1, false},
        {"pierce at a later price", &Powers::upgrade_coins_pierced, 2, 284, true},
        {"pierce one short of a later price", &Powers::upgrade_coins_pierced, 2, 283, false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const powers = make<Powers>();
        // Plenty for the purchases that lead up to the case. Three fire-rate purchases bring the
        // price from 10 through 16 and 24 to 35; two pierce purchases bring it from 50 through 121
        // to 284.
        basic_enemy(100000);
        for (int i = 0; i < c.purchases_before; ++i)
            ((*powers).*c.buy)();
        // Sets the counter anew, so what the preparation cost has no effect on the case itself.
        basic_enemy(c.enemies);
        // Taken after the preparation and before the purchase under test, so the checks below see
        // the change of that one purchase.
        int const pierced = powers->coins_pierced;
        int const pierce_cost = powers->coins_pierced_upgrade_cost;
        double const rate = powers->fire_rate;
        int const rate_cost = powers->fire_rate_upgrade_cost;

        ((*powers).*c.buy)();

        bool const pierce = c.buy == &Powers::upgrade_coins_pierced;
        if (c.bought) {
            // Every case that succeeds starts with exactly the price, so nothing is left over.
            EXPECT_EQ(enemy, 0);
            EXPECT_EQ(powers->coins_pierced, pierce ? pierced + 1 : pierced);
            EXPECT_EQ(powers->fire_rate, pierce ? rate : rate * 0.78);
            // Covers both directions: the price of the bought upgrade must rise, and the other one
            // must not.
            EXPECT_EQ(powers->coins_pierced_upgrade_cost > pierce_cost, pierce);
            EXPECT_EQ(powers->fire_rate_upgrade_cost > rate_cost, !pierce);
        } else {
            EXPECT_EQ(enemy, c.enemies);
            EXPECT_EQ(powers->coins_pierced, pierced);
            EXPECT_EQ(powers->fire_rate, rate);
            EXPECT_EQ(powers->coins_pierced_upgrade_cost, pierce_cost);
            EXPECT_EQ(powers->fire_rate_upgrade_cost, rate_cost);
        }
    }
}

} // namespace
} // namespace vorlix
