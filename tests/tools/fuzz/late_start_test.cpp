#include "tools/fuzz/late_start.h"

#include "game/coin_spawner.h"
#include "game/coins.h"
#include "game/fire.h"
#include "support/gameplay.h"
#include "tools/fuzz/invariants.h"

#include <cmath>
#include <set>

namespace vorlix::fuzz {
namespace {

TEST(LateStartOptionsTest, spans_are_one_number_or_low_dash_high_within_their_bounds) {
    struct Case {
        char const* text;
        std::optional<Span> span;
    };
    Case const cases[] = {
        {"12", Span{12, 12}}, {"1", Span{1, 1}},     {"30", Span{30, 30}},    {"10-30", Span{10, 30}},
        {"7-7", Span{7, 7}},  {"0", std::nullopt},   {"31", std::nullopt},    {"30-10", std::nullopt},
        {"", std::nullopt},   {"-", std::nullopt},   {"5-", std::nullopt},    {"-5", std::nullopt},
        {"x", std::nullopt},  {"12x", std::nullopt}, {"1-2-3", std::nullopt}, {" 5", std::nullopt},
    };
    for (auto const& c : cases) {
        auto const span = parse_span(c.text, 1, 30);
        EXPECT_EQ(span.has_value(), c.span.has_value()) << '"' << c.text << '"';
        if (span && c.span) {
            EXPECT_EQ(*span, *c.span) << '"' << c.text << '"';
        }
    }
}

TEST(LateStartOptionsTest, arguments_spell_only_what_differs_from_the_game_as_it_is) {
    EXPECT_EQ(LateStartOptions{}.arguments(), "");
    EXPECT_FALSE(LateStartOptions{}.active());
    EXPECT_EQ((LateStartOptions{{12, 12}, {0, 0}}.arguments()), "--start-wave 12");
    EXPECT_EQ((LateStartOptions{{1, 1}, {5, 5}}.arguments()), "--upgrades 5");
    EXPECT_EQ((LateStartOptions{{10, 30}, {0, 24}}.arguments()), "--start-wave 10-30 --upgrades 0-24");
    EXPECT_TRUE((LateStartOptions{{1, 1}, {0, 1}}.active()));
    EXPECT_TRUE((LateStartOptions{{1, 2}, {0, 0}}.active()));
}

// How many fire-rate purchases made the cooldown what it is.
int fire_rate_purchases(Powers const& powers) {
    return static_cast<int>(std::lround(std::log(powers.fire_rate) / std::log(0.78)));
}

class LateStartTest : public ::testing::Test {
protected:
    ~LateStartTest() override { reset_game_state(); }
};

// Each game draws its own start within the spans, and a seed draws the same starts again.
TEST_F(LateStartTest, each_game_draws_its_start_within_the_spans_and_a_seed_draws_the_same_again) {
    LateStartOptions const options{{10, 30}, {0, 12}};
    LateStart first(options, 7);
    LateStart again(options, 7);
    LateStart other(options, 8);
    std::set<int> waves;
    bool differs = false;
    for (int game = 0; game < 40; ++game) {
        for (LateStart* late : {&first, &again, &other}) {
            auto spawner = make<CoinSpawner>();
            auto powers = make<Powers>();
            late->begin_game(*spawner, *powers);
            EXPECT_EQ(spawner->level, late->wave());
            EXPECT_EQ(powers->coins_pierced - 1 + fire_rate_purchases(*powers), late->upgrades());
            EXPECT_EQ(enemy, 0) << "the enemies handed over are all spent";
            EXPECT_EQ(score, 0);
        }
        EXPECT_GE(first.wave(), 10);
        EXPECT_LE(first.wave(), 30);
        EXPECT_GE(first.upgrades(), 0);
        EXPECT_LE(first.upgrades(), 12);
        EXPECT_EQ(first.wave(), again.wave());
        EXPECT_EQ(first.upgrades(), again.upgrades());
        differs = differs || first.wave() != other.wave() || first.upgrades() != other.upgrades();
        waves.insert(first.wave());
    }
    EXPECT_TRUE(differs) << "seeds 7 and 8 drew the same starts";
    EXPECT_GE(waves.size(), 10u);
}

// The wave is listed by the spawner's own next tick, from the level's own budget; a start
// at wave 1 leaves the spawner as the game made it.
TEST_F(LateStartTest, a_later_wave_is_left_for_the_spawner_to_list_and_wave_1_is_left_alone) {
    auto spawner = make<CoinSpawner>();
    spawner->wave = false;
    auto powers = make<Powers>();
    LateStart(LateStartOptions{{20, 20}, {0, 0}}, 1).begin_game(*spawner, *powers);
    EXPECT_EQ(spawner->level, 20);
    EXPECT_EQ(std::floor(spawner->spawn_points), 6765.0);
    EXPECT_TRUE(spawner->wave);
    EXPECT_TRUE(spawner->spawn_list.empty());

    auto untouched = make<CoinSpawner>();
    untouched->wave = false;
    LateStart(LateStartOptions{{1, 1}, {3, 3}}, 1).begin_game(*untouched, *powers);
    EXPECT_EQ(untouched->level, 1);
    EXPECT_EQ(untouched->spawn_points, 1.0);
    EXPECT_FALSE(untouched->wave);
}

// However many upgrades are asked for, no price beyond the highest is paid: the pierce
// price would outgrow the game's whole numbers after its twelfth purchase.
TEST_F(LateStartTest, upgrades_stop_at_the_highest_price) {
    auto spawner = make<CoinSpawner>();
    auto powers = make<Powers>();
    LateStart late(LateStartOptions{{1, 1}, {40, 40}}, 3);
    late.begin_game(*spawner, *powers);
    EXPECT_EQ(late.upgrades(), 40);
    EXPECT_EQ(enemy, 0);
    // The last pierce price paid was 4 124 176; the next, 40 517 214, is out of reach.
    EXPECT_EQ(powers->coins_pierced, 11);
    EXPECT_EQ(powers->coins_pierced_upgrade_cost, 40'517'214);
    EXPECT_EQ(fire_rate_purchases(*powers), 30);
    EXPECT_EQ(powers->fire_rate_upgrade_cost, 345'300);
}

TEST_F(LateStartTest, a_game_past_the_last_wave_is_lost_through_the_life_counter) {
    auto spawner = make<CoinSpawner>();
    LateStart late(LateStartOptions{{30, 30}, {0, 0}}, 1);
    spawner->level = LateStartOptions::last_wave;
    EXPECT_FALSE(late.stop_past_the_last_wave(*spawner));
    EXPECT_EQ(life, 1);
    spawner->level = LateStartOptions::last_wave + 1;
    // The game over itself is the life counter's business; here only the loss is seen.
    game_over = true;
    EXPECT_TRUE(late.stop_past_the_last_wave(*spawner));
    EXPECT_EQ(life, 0);
}

// In a real game: the start is set after the first frame, the next frame's listing is the
// late wave's, the ledger holds the upgrades, and every rule of the game holds.
class LateGameTest : public testing::GameplayFixture {};

TEST_F(LateGameTest, the_wave_after_the_first_frame_is_the_late_one_and_every_rule_holds) {
    random().set_fallback([](int low, int) { return low; });
    Invariants invariants;
    LateStart late(LateStartOptions{{12, 12}, {6, 6}}, 5);
    std::size_t lines_before_listing = 0;
    each_frame([&](int frame) {
        auto const broken = invariants.check();
        EXPECT_TRUE(broken.empty()) << "frame " << frame << ": " << broken.front().rule << ": "
                                    << broken.front().detail;
        if (frame == 0) {
            ASSERT_TRUE(invariants.began_game());
            late.begin_game(*single<CoinSpawner>(), *single<FireEntity>()->powers);
            lines_before_listing = lines_starting("spawnpoint : ").size();
        }
    });
    at_frame(3, [&] {
        auto const spawner = single<CoinSpawner>();
        EXPECT_EQ(spawner->level, 12);
        // Every draw at its lowest buys no wizard coin: the 144 points go on classic coins,
        // a trace line each after the listing's first.
        EXPECT_EQ(lines_starting("spawnpoint : ").size() - lines_before_listing, 1u + 144u);
        EXPECT_EQ(spawner->spawn_list.size(), 144u);
        EXPECT_EQ(count<ClassicCoinEntity>(), 1u) << "the first wave's coin, and none of the late wave's yet";
        auto const powers = single<FireEntity>()->powers;
        EXPECT_EQ(powers->coins_pierced - 1 + fire_rate_purchases(*powers), 6);
        EXPECT_EQ(enemy, 0);
        EXPECT_EQ(score, 0);
    });
    run(4, [] { game_start(); });
}

} // namespace
} // namespace vorlix::fuzz
