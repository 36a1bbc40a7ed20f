/*
 * Checks two sources of random numbers that answer the same randint and shuffle calls.
 * SystemRandom generates its draws, from a seed if one is given; ScriptedRandom hands out queued
 * values in order and then asks a fallback, if one is set. Seeded generators are held to exact
 * numbers or counts, unseeded ones only to properties that hold whatever they draw.
 */
#include "engine/core/contract.h"
#include "engine/core/random.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <numeric>

namespace vorlix {
namespace {

TEST(RandomTest, system_draws_stay_in_range_and_cover_it) {
    SystemRandom random;
    std::vector<int> seen(6, 0);
    for (int i = 0; i < 600; ++i) {
        int const value = random.randint(3, 8);
        ASSERT_GE(value, 3);
        ASSERT_LE(value, 8);
        // The ASSERTs above must come first: 3 to 8 map to indexes 0 to 5, and any other value
        // would fall outside the vector.
        ++seen[value - 3];
    }
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int count) { return count > 0; }));
}

TEST(RandomTest, two_system_generators_differ) {
    SystemRandom a;
    SystemRandom b;
    std::vector<int> draws_a(16);
    std::vector<int> draws_b(16);
    for (int i = 0; i < 16; ++i) {
        draws_a[i] = a.randint(0, 1'000'000);
        draws_b[i] = b.randint(0, 1'000'000);
    }
    // Two independent rows of 16 draws from 1,000,001 values would agree about once in 10^96 runs,
    // so this does not fail by chance.
    EXPECT_NE(draws_a, draws_b);
}

TEST(RandomTest, scripted_draws_come_in_order_and_drive_the_shuffle) {
    ScriptedRandom random;
    random.queue({2, 0});
    std::vector<char> items{'a', 'b', 'c'};
    // Fisher-Yates from the back: swap(2, 2), then swap(1, 0).
    random.shuffle(items);
    EXPECT_EQ(items, (std::vector<char>{'b', 'a', 'c'}));
    // Three items take exactly two draws, as the first item has nothing left to swap with.
    EXPECT_EQ(random.pending(), 0u);
}

TEST(RandomTest, scripted_draws_outside_their_range_or_missing_are_errors) {
    ScriptedRandom random;
    EXPECT_THROW(random.randint(0, 3), ContractViolation);
    // The queued 9 lies outside 0 to 3 and is refused, not clamped.
    random.queue(9);
    EXPECT_THROW(random.randint(0, 3), ContractViolation);
}

// Replays rely on this: the generator, its range reduction and its shuffle are our own
// code, so a seed gives these very draws on every build and standard library.
TEST(RandomTest, a_seed_gives_the_same_draws_everywhere) {
    SystemRandom random(42);
    EXPECT_EQ(random.seed(), 42u);
    std::vector<int> draws;
    for (int i = 0; i < 10; ++i)
        draws.push_back(random.randint(1, 100));
    EXPECT_EQ(draws, (std::vector<int>{19, 83, 11, 60, 76, 10, 70, 68, 67, 8}));
    // The raw output after ten draws also fixes how much of the generator's stream those draws
    // used up.
    EXPECT_EQ(random.next(), 12589033428110817649u);

    std::vector<int> items{1, 2, 3, 4, 5, 6};
    SystemRandom shuffler(7);
    auto copy = items;
    shuffler.shuffle(items);
    SystemRandom same(7);
    same.shuffle(copy);
    EXPECT_EQ(items, copy);
}

TEST(RandomTest, draws_are_unbiased_and_any_range_works) {
    SystemRandom random(2026);
    std::vector<int> seen(3, 0);
    for (int i = 0; i < 30000; ++i)
        ++seen[static_cast<std::size_t>(random.randint(0, 2))];
    // Each value is expected 10,000 times with a standard deviation of about 82. The fixed seed
    // makes the counts the same on every run.
    for (int count : seen) {
        EXPECT_GT(count, 9700);
        EXPECT_LT(count, 10300);
    }
    for (int i = 0; i < 100; ++i) {
        // This range holds 2^32 values, and its width overflows an int. Every int is a valid
        // answer, so the call only has to return.
        int const wide = random.randint(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        (void)wide;
        EXPECT_EQ(random.randint(-5, -5), -5);
    }
    EXPECT_THROW(random.randint(3, 2), ContractViolation);
}

TEST(RandomTest, a_fallback_answers_draws_once_the_queue_is_empty) {
    ScriptedRandom random;
    random.queue(7);
    random.set_fallback([](int low, int high) { return high - (high - low) / 4; });
    EXPECT_EQ(random.randint(0, 10), 7);
    // The queue is empty by now, so the fallback answers: 8 - (8 - 0) / 4 = 6.
    EXPECT_EQ(random.randint(0, 8), 6);
    // Requests are recorded in order, whether the queue or the fallback answered them.
    EXPECT_EQ(random.requests(), (std::vector<std::pair<int, int>>{{0, 10}, {0, 8}}));
    random.set_fallback([](int, int) { return 100; });
    EXPECT_THROW(random.randint(0, 3), ContractViolation);
}

TEST(RandomTest, a_shuffle_keeps_every_item) {
    SystemRandom random;
    std::vector<int> items(50);
    std::iota(items.begin(), items.end(), 0);
    auto shuffled = items;
    random.shuffle(shuffled);
    // Sorting brings back the original only if no item was lost or doubled; the shuffled order
    // itself is not checked.
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, items);
}

} // namespace
} // namespace vorlix
