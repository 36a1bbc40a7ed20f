/*
 * Checks how the spawner turns a level into a budget, buys coins with it, releases them over time
 * and passes from one wave to the next. The listing tests use a spawner outside a running game and
 * script its random draws. The others run whole frames through run_spawner() and record counts or
 * timers in each_frame callbacks, which are registered before the run and evaluated after it.
 * Random draws are consumed strictly in order, so one additional draw in the spawner or a coin
 * shifts the values that follow.
 */
#include "game/coin_spawner.h"

#include "game/coins.h"
#include "game/fire.h"
#include "game/shopkeeper.h"
#include "support/gameplay.h"

#include <cstdint>

namespace vorlix {
namespace {

using Lines = std::vector<std::string>;

class CoinSpawnerTest : public testing::GameplayFixture {
protected:
    CoinSpawnerTest() {
        // Unscripted draws take the lowest value: no wizard coin, coins at y 258 of size 32.
        random().set_fallback([](int low, int) { return low; });
    }

    // Runs a game holding only a spawner (and the fire, for the shopkeeper's shop).
    void run_spawner(int frames, std::function<void(CoinSpawner&)> prepare = {}) {
        // The setup keeps its own copy of prepare, and an empty one is skipped because calling it
        // would throw. As prepare runs right after the spawn, the level and budget it sets already
        // apply to the listing of frame 0.
        run(frames, [this, prepare] {
            world().spawn_entity(make<FireEntity>(1024, 315));
            m_spawner = world().spawn_entity(make<CoinSpawner>());
            if (prepare)
                prepare(*m_spawner);
        });
    }
    // Usable only once the setup of run_spawner() has filled the pointer, so callbacks call it
    // while frames run.
    CoinSpawner& spawner() { return *m_spawner; }

    // A spawner that is not in a running game, for the listing alone.
    static RefPtr<CoinSpawner> listing_spawner(int level) {
        auto spawner = make<CoinSpawner>();
        spawner->level = level;
        // The budget depends on the level, so the level has to be set first.
        spawner->spawn_points = spawner->compute_spawn_point();
        return spawner;
    }

    std::vector<std::string> trace() {
        Lines lines;
        // Searching backwards from position 0 can match only at the start of a line, which makes
        // rfind a prefix test.
        for (auto const& line : log())
            if (line.rfind("spawnpoint", 0) == 0 || line.rfind("i : ", 0) == 0 || line.rfind("cost", 0) == 0)
                lines.push_back(line);
        return lines;
    }

    void destroy_coins() {
        // get_entities() gives a copy, so destroying inside the loop does not disturb the walk.
        // The cast to Coin selects classic and wizard coins alike.
        for (auto const& entity : world().get_entities()) {
            if (dynamic_cast<Coin*>(entity.ptr()))
                entity->destroy();
        }
    }

private:
    RefPtr<CoinSpawner> m_spawner;
};

// Counts from fibonacci(0) = 0, with b one number ahead of a; fibonacci(5) is 5. Up to level 71
// the results stay below 2^53, so the conversion to double in the test is exact.
std::uint64_t fibonacci(int n) {
    std::uint64_t a = 0;
    std::uint64_t b = 1;
    for (int i = 0; i < n; ++i) {
        std::uint64_t const next = a + b;
        a = b;
        b = next;
    }
    return a;
}

TEST_F(CoinSpawnerTest, the_budget_is_the_fibonacci_number_of_the_level) {
    auto spawner = listing_spawner(1);
    // The last digits matter, because the listing prints the same doubles: level 4 starts its
    // trace with 3.0000000000000004.
    double const first_ten[] = {1.0,
                                1.0,
                                2.0,
                                3.0000000000000004,
                                5.000000000000001,
                                8.000000000000002,
                                13.000000000000002,
                                21.000000000000004,
                                34.00000000000001,
                                55.000000000000014};
    for (int level = 1; level <= 10; ++level) {
        spawner->level = level;
        EXPECT_EQ(spawner->compute_spawn_point(), first_ten[level - 1]) << "level " << level;
    }
    // Never below the whole number and less than one above it, so whole costs buy the same.
    for (int level = 1; level <= 71; ++level) {
        spawner->level = level;
        double const points = spawner->compute_spawn_point();
        auto const whole = static_cast<double>(fibonacci(level));
        EXPECT_GE(points, whole) << "level " << level;
        EXPECT_LT(points, whole + 1) << "level " << level;
    }
    // A new spawner already holds the budget of level 1 without a call to compute_spawn_point().
    EXPECT_EQ(make<CoinSpawner>()->spawn_points, 1.0);
}

TEST_F(CoinSpawnerTest, the_coin_kinds_come_in_table_order) {
    auto const kinds = CoinSpawner::get_coin_list();
    ASSERT_EQ(kinds.size(), 2u);
    EXPECT_EQ(kinds[0].type, std::type_index(typeid(ClassicCoinEntity)));
    EXPECT_EQ(kinds[1].type, std::type_index(typeid(WizardCoinEntity)));
    auto const& table = CoinSpawner::coins_list_setup();
    EXPECT_EQ(table[0].cost, 1);
    EXPECT_EQ(table[0].chance, 1.0);
    EXPECT_EQ(table[1].cost, 2);
    EXPECT_EQ(table[1].chance, 0.8);
}

TEST_F(CoinSpawnerTest, listings_print_their_trace_and_buy_wizard_coins_first) {
    struct Case {
        char const* name;
        int level;
        std::vector<int> draws;
        Lines lines;
        int wizards;
        int classics;
    };
    // The dearer wizard coin is tried first, and a draw of 20 or more buys it. A refusal ends the
    // tries for that kind, and a kind that costs more than the remaining points takes no draw.
    // Shuffling n coins takes n - 1 draws. In the last case 100 buys a wizard (5 - 2 = 3), 19
    // refuses the next, three 1s buy classic coins, and three 0s shuffle the four.
    std::vector<Case> const cases{
        {"level 1",
         1,
         {1},
         {"spawnpoint : 1.0", "i : -1", "cost : 2", "i : -2", "cost : 1", "spawnpoint : 0.0"},
         0,
         1},
        {"level 2",
         2,
         {100},
         {"spawnpoint : 1.0", "i : -1", "cost : 2", "i : -2", "cost : 1", "spawnpoint : 0.0"},
         0,
         1},
        {"level 3, wizard drawn at 20",
         3,
         {20},
         {"spawnpoint : 2.0", "i : -1", "cost : 2", "spawnpoint : 0.0", "i : -2", "cost : 1"},
         1,
         0},
        {"level 3, wizard refused at 19",
         3,
         {19, 1, 1, 0},
         {"spawnpoint : 2.0", "i : -1", "cost : 2", "i : -2", "cost : 1", "spawnpoint : 1.0",
          "spawnpoint : 0.0"},
         0,
         2},
        {"level 4, one wizard",
         4,
         {20, 1, 0},
         {"spawnpoint : 3.0000000000000004", "i : -1", "cost : 2", "spawnpoint : 1.0000000000000004",
          "i : -2", "cost : 1", "spawnpoint : 4.440892098500626e-16"},
         1,
         1},
        {"level 5, every draw at 20",
         5,
         {20, 20, 20, 0, 0},
         {"spawnpoint : 5.000000000000001", "i : -1", "cost : 2", "spawnpoint : 3.000000000000001",
          "spawnpoint : 1.0000000000000009", "i : -2", "cost : 1", "spawnpoint : 8.881784197001252e-16"},
         2,
         1},
        {"level 5, second wizard refused",
         5,
         {100, 19, 1, 1, 1, 0, 0, 0},
         {"spawnpoint : 5.000000000000001", "i : -1", "cost : 2", "spawnpoint : 3.000000000000001", "i : -2",
          "cost : 1", "spawnpoint : 2.000000000000001", "spawnpoint : 1.0000000000000009",
          "spawnpoint : 8.881784197001252e-16"},
         1,
         3},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        // The log is shared by all the cases, so older listings must go before trace() reads it.
        log().clear();
        auto spawner = listing_spawner(test.level);
        for (int draw : test.draws)
            random().queue(draw);
        // The recorded requests pile up from case to case; this marks where the current listing
        // starts.
        std::size_t const requests_before = random().requests().size();
        spawner->spawn_listing();
        EXPECT_EQ(trace(), test.lines);
        EXPECT_EQ(random().pending(), 0u) << "every queued draw is used";
        int wizards = 0;
        int classics = 0;
        // The conditional yields one of the two counters itself, not a copy, so the increment
        // reaches it.
        for (auto const& kind : spawner->spawn_list)
            (kind.type == typeid(WizardCoinEntity) ? wizards : classics)++;
        EXPECT_EQ(wizards, test.wizards);
        EXPECT_EQ(classics, test.classics);
        // A draw of 1..100 per purchase try, then the shuffle's draws, nothing else.
        for (std::size_t i = requests_before; i < random().requests().size(); ++i) {
            auto const [low, high] = random().requests()[i];
            EXPECT_TRUE((low == 1 && high == 100) || low == 0) << low << ".." << high;
        }
    }
}

// Frames at which the number of coins in the world went up.
std::vector<int> coin_arrivals(std::vector<std::size_t> const& counts) {
    // Counts starting at {1, 1, 2} give the frames {0, 2}: the count before frame 0 is taken as 0.
    // A coin that arrives in the same frame as another one leaves does not raise the number and is
    // missed.
    std::vector<int> frames;
    std::size_t before = 0;
    for (std::size_t frame = 0; frame < counts.size(); ++frame) {
        if (counts[frame] > before)
            frames.push_back(static_cast<int>(frame));
        before = counts[frame];
    }
    return frames;
}

TEST_F(CoinSpawnerTest, coins_leave_every_0_3_seconds_rounded_up_to_whole_ticks) {
    std::vector<std::size_t> counts;
    std::vector<double> ys;
    each_frame([&](int) {
        counts.push_back(count<ClassicCoinEntity>());
        auto const coins = world().get_entities<ClassicCoinEntity>();
        // Adds the newest coin's height once per arrival. This works as long as no coin is removed
        // during the run.
        if (coins.size() > ys.size())
            ys.push_back(coins.back()->position().y);
    });
    run_spawner(100, [](CoinSpawner& spawner) {
        spawner.level = 5;
        spawner.spawn_points = spawner.compute_spawn_point();
    });
    // 16 ms frames: 0.3 s is 18.75 ticks, so each coin leaves on the 19th tick after the last.
    EXPECT_EQ(coin_arrivals(counts), (std::vector<int>{0, 19, 38, 57, 76}));
    // 258 is the lowest value of the height draw, which the fixture's fallback returns.
    EXPECT_EQ(ys, (std::vector<double>{258, 258, 258, 258, 258}));
    EXPECT_TRUE(spawner().spawn_list.empty());
    EXPECT_EQ(spawner().level, 5) << "the coins are still alive";
}

TEST_F(CoinSpawnerTest, the_spawner_draws_the_coins_place_before_the_coin_draws_its_own) {
    // Level 3 with a wizard coin: the listing, then y, then the coin's cooldown and size.
    random().queue({20, 400, 2, 50});
    run_spawner(1, [](CoinSpawner& spawner) {
        spawner.level = 3;
        spawner.spawn_points = spawner.compute_spawn_point();
    });
    auto const coins = world().get_entities<WizardCoinEntity>();
    ASSERT_EQ(coins.size(), 1u);
    // The coin has already moved once in its first frame: 200 * 1/60 is about 3.33.
    EXPECT_EQ(coins[0]->position().x, 200 * (1.0 / 60.0));
    EXPECT_EQ(coins[0]->position_backup.y, 400);
    EXPECT_EQ(coins[0]->shoot_cooldown, 2);
    EXPECT_EQ(coins[0]->size, 50);
    EXPECT_EQ(random().pending(), 0u);
}

TEST_F(CoinSpawnerTest, a_wave_cleared_before_its_last_coins_left_drops_them) {
    std::vector<std::size_t> counts;
    each_frame([&](int) { counts.push_back(count<ClassicCoinEntity>()); });
    at_frame(5, [&] { destroy_coins(); });
    // One frame after the coins are destroyed the spawner has moved on to level 6, with the budget
    // for it (8) and an empty list.
    at_frame(6, [&] {
        EXPECT_EQ(spawner().level, 6);
        EXPECT_TRUE(spawner().spawn_list.empty());
        EXPECT_EQ(spawner().spawn_points, 8.000000000000002);
        EXPECT_TRUE(spawner().pre_wave_counter);
        EXPECT_TRUE(spawner().powerup_time);
    });
    run_spawner(60, [](CoinSpawner& spawner) {
        spawner.level = 5;
        spawner.spawn_points = spawner.compute_spawn_point();
    });
    // The second coin was due at frame 19. The 60 frames last about one second, so the next wave's
    // countdown cannot end within the run and add coins of its own.
    EXPECT_EQ(coin_arrivals(counts), (std::vector<int>{0})) << "the four waiting coins never leave";
}

TEST_F(CoinSpawnerTest, between_waves_the_shopkeeper_visits_and_the_spawner_waits) {
    // With 20 ms frames, times turn into whole frames: 2 seconds are 100 frames.
    platform().set_default_frame_ms(20);
    struct Frame {
        bool paused;
        double pre_wave_timer;
        std::size_t shopkeepers;
    };
    std::vector<Frame> frames;
    each_frame([&](int) {
        frames.push_back({spawner().paused, spawner().pre_wave_timer, count<ZubrikBoss>()});
    });
    at_frame(10, [&] { destroy_coins(); });
    run_spawner(1200);

    double const d = 0.02;
    // Index of the first recorded frame that fits, from a given start, or -1. The asserts on -1
    // must come before the result is used as an index.
    auto first = [&](auto predicate, std::size_t from = 0) {
        for (std::size_t i = from; i < frames.size(); ++i)
            if (predicate(frames[i]))
                return static_cast<int>(i);
        return -1;
    };
    int const arrival = first([](Frame const& f) { return f.shopkeepers == 1; });
    ASSERT_NE(arrival, -1);
    // The wave ends in frame 11; the countdown falls below 3 about 2 seconds later.
    double const after_end = (arrival - 11) * d;
    // Allows arrivals from frame 111 to 113, so rounding in the timer cannot break the test.
    EXPECT_GE(after_end, 2.0);
    EXPECT_LE(after_end, 2.0 + 2 * d);
    EXPECT_TRUE(frames[arrival].paused);

    // The search starts at the arrival, because the frames before it have no shopkeeper either.
    int const departure = first([](Frame const& f) { return f.shopkeepers == 0; }, arrival);
    ASSERT_NE(departure, -1);
    // Unclicked, the visit lasts about 7.5 seconds, and the countdown stands still meanwhile.
    EXPECT_NEAR((departure - arrival) * d, 7.5, 0.15);
    for (int i = arrival; i < departure; ++i) {
        EXPECT_TRUE(frames[i].paused) << "frame " << i;
        EXPECT_EQ(frames[i].pre_wave_timer, frames[arrival].pre_wave_timer) << "frame " << i;
    }
    // The shopkeeper's notifier clears the pause in its own tick, after the spawner's.
    EXPECT_FALSE(frames[departure].paused);
    // The spawner had already ticked while paused in this frame, so its countdown moves again only
    // from the next one.
    EXPECT_EQ(frames[departure].pre_wave_timer, frames[arrival].pre_wave_timer);
    EXPECT_LT(frames[departure + 1].pre_wave_timer, frames[arrival].pre_wave_timer);

    // About 3 seconds later, plus two ticks, the next wave's listing and its first coin.
    int listed = -1;
    std::vector<std::string> listing_lines = lines_starting("spawnpoint");
    // Either listing prints two such lines, 1.0 before and 0.0 after buying its single coin. A
    // third wave would add more, but the coins are destroyed only once, at frame 10.
    ASSERT_EQ(listing_lines.size(), 4u) << "level 1 and level 2";
    for (std::size_t i = departure; i < frames.size(); ++i) {
        // The timer returns to 5 when the next wave is listed. The search starts at the departure
        // because the countdown before the visit began at 5 too.
        if (frames[i].pre_wave_timer == 5) {
            listed = static_cast<int>(i);
            break;
        }
    }
    ASSERT_NE(listed, -1);
    EXPECT_GE((listed - departure) * d, 3.0);
    // Between 150 and 153 frames of 20 ms.
    EXPECT_LE((listed - departure) * d, 3.0 + 3 * d);
    EXPECT_EQ(spawner().level, 2);
}

TEST_F(CoinSpawnerTest, the_escape_pause_holds_the_release_of_coins) {
    std::vector<std::size_t> counts;
    each_frame([&](int) { counts.push_back(count<ClassicCoinEntity>()); });
    hold_key(20, 21, SDLK_ESCAPE);
    platform().queue_event(150, Event::key_press(SDLK_ESCAPE));
    // Level 5 buys five coins, so three are still waiting when the pause begins after the second
    // arrival.
    run_spawner(200, [](CoinSpawner& spawner) {
        spawner.level = 5;
        spawner.spawn_points = spawner.compute_spawn_point();
    });
    auto const arrivals = coin_arrivals(counts);
    ASSERT_GE(arrivals.size(), 3u);
    EXPECT_EQ(arrivals[0], 0);
    EXPECT_EQ(arrivals[1], 19);
    // Paused from frame 21 (frame 20 still runs on the last delta time) until frame 150.
    EXPECT_GT(arrivals[2], 150);
    EXPECT_LE(arrivals[2], 151 + 19);
}

} // namespace
} // namespace vorlix
