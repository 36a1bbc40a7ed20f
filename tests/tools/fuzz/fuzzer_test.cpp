#include "tools/fuzz/fuzzer.h"

#include "app/program.h"
#include "engine/core/contract.h"
#include "engine/core/log.h"
#include "engine/game.h"
#include "engine/platform/replay/replay.h"
#include "engine/systems/input.h"
#include "engine/systems/ticking.h"
#include "game/counters.h"
#include "game/fire.h"
#include "support/gameplay.h"
#include "tools/fuzz/entities.h"

#include <cstdio>
#include <cstdlib>

namespace vorlix::fuzz {
namespace {

// Runs on the plain test pictures, with the replays in a directory of their own.
class FuzzerTest : public ::testing::Test {
protected:
    FuzzerTest() {
        testing::write_game_pictures(m_assets);
        std::string pattern = (std::filesystem::temp_directory_path() / "vorlix-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("Cannot make " + pattern);
        m_dir = pattern;
        m_report = std::tmpfile();
    }
    ~FuzzerTest() override {
        std::fclose(m_report);
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    Options options(std::uint64_t seed, double minutes) {
        Options options;
        options.seed = seed;
        options.game_ms = static_cast<std::uint64_t>(minutes * 60'000);
        options.replay_dir = m_dir;
        options.report = m_report;
        return options;
    }
    std::size_t files_in_replay_dir() const {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(m_dir), std::filesystem::directory_iterator()));
    }

    testing::TemporaryAssetRoot m_assets;
    std::filesystem::path m_dir;
    std::FILE* m_report = nullptr;
};

// A few seeds of a few minutes each: the game keeps its invariants, the runs reach every
// part of it, and a passing run leaves no replay behind.
TEST_F(FuzzerTest, short_runs_keep_every_invariant_and_reach_every_part_of_the_game) {
    Coverage total;
    for (std::uint64_t seed : {1, 2, 3, 4}) {
        auto const result = run_seed(options(seed, 5));
        EXPECT_FALSE(result.failure) << describe(result);
        // The run stops at the first frame end past its time, and a frame lasts 3 s at most.
        EXPECT_GE(result.coverage.game_ms, 5 * 60'000u) << "seed " << seed;
        EXPECT_LE(result.coverage.game_ms, 5 * 60'000u + 3'000) << "seed " << seed;
        auto const& c = result.coverage;
        total.frames += c.frames;
        total.games_started += c.games_started;
        total.games_lost += c.games_lost;
        total.shops_opened += c.shops_opened;
        total.purchases += c.purchases;
        total.pauses += c.pauses;
        total.long_frames += c.long_frames;
        total.most_figures = std::max(total.most_figures, c.most_figures);
    }
    EXPECT_EQ(files_in_replay_dir(), 0u);
    EXPECT_GE(total.frames, 56'000);
    EXPECT_GE(total.games_lost, 8);
    EXPECT_GT(total.games_started, total.games_lost) << "every loss was followed by a restart";
    EXPECT_GE(total.shops_opened, 8);
    EXPECT_GE(total.purchases, 1);
    EXPECT_GE(total.pauses, 4);
    EXPECT_GE(total.long_frames, 40);
    EXPECT_GE(total.most_figures, 10);
}

// The late game: games started at waves 10 to 20 with up to 40 upgrades keep every rule,
// and play the late waves with their crowds of coins. (Waves past 20 only last longer and
// cost more to list; the hour-long runs of tools/fuzz.sh go up to 30.)
TEST_F(FuzzerTest, late_games_keep_every_invariant_and_reach_the_late_waves) {
    Coverage total;
    for (std::uint64_t seed : {1, 2}) {
        auto settings = options(seed, 1.5);
        settings.late_start = {{10, 20}, {0, 40}};
        auto const result = run_seed(settings);
        EXPECT_FALSE(result.failure) << describe(result);
        auto const& c = result.coverage;
        total.games_started += c.games_started;
        total.shops_opened += c.shops_opened;
        total.best_wave = std::max(total.best_wave, c.best_wave);
        total.most_coins = std::max(total.most_coins, c.most_coins);
        total.best_score = std::max(total.best_score, c.best_score);
    }
    EXPECT_EQ(files_in_replay_dir(), 0u);
    EXPECT_GE(total.games_started, 3);
    EXPECT_GE(total.shops_opened, 2);
    EXPECT_GE(total.best_wave, 15);
    EXPECT_GE(total.most_coins, 10);
    EXPECT_GE(total.best_score, 40);
}

// The game's ending lets go of what the game made: after every game over the heap is back
// where it was. The seed is played twice, so that the second run finds every picture it
// needs (one per coin size) cached already and what is left is the game's own.
TEST_F(FuzzerTest, the_heap_after_each_game_over_stays_flat) {
    ASSERT_FALSE(run_seed(options(5, 6)).failure);
    auto const result = run_seed(options(5, 6));
    ASSERT_FALSE(result.failure) << describe(result);
    auto const& samples = result.after_game_over;
    ASSERT_GE(samples.size(), 6u);
    auto const& first = samples.front();
    for (auto const& sample : samples) {
        EXPECT_EQ(sample.figures, 0);
        EXPECT_EQ(sample.entities, 2) << "the score and the restart button";
        // A shop, a game's scenery or a few dozen figures kept by mistake would weigh more.
        EXPECT_LT(static_cast<double>(sample.heap_bytes), static_cast<double>(first.heap_bytes) + 16 * 1024)
            << "from " << first.heap_bytes << " bytes at frame " << first.frame << " to " << sample.heap_bytes
            << " at frame " << sample.frame;
    }
}

// A rule the game breaks during a run is named in the frame after the fault was made, and
// the run stops there, leaving its replay.
TEST_F(FuzzerTest, a_broken_rule_ends_the_run_in_the_frame_after_the_fault) {
    int made_at = -1;
    int frame = -1;
    auto settings = options(21, 2);
    settings.extra_check = [&]() -> std::optional<std::string> {
        ++frame;
        if (made_at == -1 && frame >= 600 && fuzz::count<FireEntity>(*game().world) == 1) {
            game().world->spawn_entity(make<FireEntity>(1024.0, 200.0));
            made_at = frame;
        }
        return std::nullopt;
    };
    auto const result = run_seed(settings);
    ASSERT_NE(made_at, -1) << "no game was running";
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->invariant, "at most one fire") << result.failure->detail;
    EXPECT_EQ(result.failure->frame, made_at + 1);
    EXPECT_EQ(result.coverage.frames, made_at + 2);
    EXPECT_TRUE(std::filesystem::exists(result.replay));
}

// A check that breaks partway through: the replay left behind holds every frame up to the
// break, and playing it under the same check breaks at the same frame.
TEST_F(FuzzerTest, a_broken_invariant_leaves_a_replay_that_breaks_at_the_same_frame) {
    auto const score_below_5 = []() -> std::optional<std::string> {
        if (score >= 5)
            return "score " + std::to_string(score);
        return std::nullopt;
    };
    auto settings = options(11, 10);
    settings.extra_check = score_below_5;
    settings.program = "build/fuzz/vorlix";
    auto const result = run_seed(settings);
    ASSERT_TRUE(result.failure);
    auto const& failure = *result.failure;
    EXPECT_EQ(failure.invariant, "injected check");
    EXPECT_GT(failure.frame, 100);
    ASSERT_TRUE(std::filesystem::exists(result.replay));

    auto const replay = Replay::read(result.replay);
    EXPECT_EQ(replay.seed, 11u);
    EXPECT_EQ(static_cast<int>(replay.frames.size()), failure.frame + 1);
    EXPECT_EQ(result.coverage.frames, failure.frame + 1);

    auto const again = check_replay(result.replay, {}, score_below_5);
    ASSERT_TRUE(again.failure) << "the replay did not break";
    EXPECT_EQ(again.failure->frame, failure.frame);
    EXPECT_EQ(again.failure->game_ms, failure.game_ms);
    EXPECT_EQ(again.failure->detail, failure.detail);

    // Without the check the same replay plays through clean.
    auto const clean = check_replay(result.replay);
    EXPECT_FALSE(clean.failure) << describe(clean);
    EXPECT_EQ(clean.coverage.frames, failure.frame + 1);

    auto const told = describe(result, "build/fuzz/vorlix");
    EXPECT_NE(told.find("seed 11, frame " + std::to_string(failure.frame)), std::string::npos) << told;
    EXPECT_NE(told.find("injected check: " + failure.detail), std::string::npos) << told;
    EXPECT_NE(told.find("build/fuzz/vorlix --replay " + std::filesystem::absolute(result.replay).string() +
                        " --headless"),
              std::string::npos)
        << told;
}

// Going on past a break: each invariant is told once, at its first break, and the run
// plays its whole time, all of it in the replay.
TEST_F(FuzzerTest, keeping_going_tells_each_broken_invariant_once_and_plays_to_the_end) {
    auto settings = options(11, 3);
    settings.keep_going = true;
    settings.extra_check = []() -> std::optional<std::string> {
        if (score >= 3)
            return "score " + std::to_string(score);
        return std::nullopt;
    };
    auto const result = run_seed(settings);
    ASSERT_TRUE(result.failure);
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_EQ(result.failures.front().invariant, "injected check");
    EXPECT_GE(result.coverage.game_ms, 3 * 60'000u);
    auto const replay = Replay::read(result.replay);
    EXPECT_EQ(static_cast<int>(replay.frames.size()), result.coverage.frames);
    EXPECT_GT(result.coverage.frames, result.failure->frame + 1000);

    auto const again = check_replay(result.replay, {}, settings.extra_check);
    ASSERT_EQ(again.failures.size(), 1u);
    EXPECT_EQ(again.failures.front().frame, result.failure->frame);
    EXPECT_EQ(again.failures.front().detail, result.failure->detail);
}

// The late start lives in the fuzzer's options, not in the replay: checked with the same
// options the replay breaks at the same frame, from the first wave it plays another game,
// and the report gives the command with the options.
TEST_F(FuzzerTest, a_late_runs_replay_reproduces_it_only_with_the_same_late_start) {
    auto const score_below_40 = []() -> std::optional<std::string> {
        if (score >= 40)
            return "score " + std::to_string(score);
        return std::nullopt;
    };
    auto settings = options(3, 3);
    settings.late_start = {{12, 16}, {4, 8}};
    settings.extra_check = score_below_40;
    auto const result = run_seed(settings);
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.replay.filename(), "vorlix-fuzz-3-wave12-16-upgrades4-8.replay");

    auto const again = check_replay(result.replay, settings.late_start, score_below_40);
    ASSERT_TRUE(again.failure) << "the replay did not break";
    EXPECT_EQ(again.failure->frame, result.failure->frame);
    EXPECT_EQ(again.failure->detail, result.failure->detail);

    auto const from_wave_1 = check_replay(result.replay, {}, score_below_40);
    EXPECT_FALSE(from_wave_1.failure && from_wave_1.failure->frame == result.failure->frame &&
                 from_wave_1.failure->detail == result.failure->detail);

    auto const told = describe(result, "build/fuzz/vorlix", "build/fuzz/vorlix_fuzz");
    std::string const replay = std::filesystem::absolute(result.replay).string();
    EXPECT_NE(told.find("build/fuzz/vorlix_fuzz --check " + replay + " --start-wave 12-16 --upgrades 4-8"),
              std::string::npos)
        << told;
    EXPECT_EQ(told.find("--replay"), std::string::npos) << told;
}

// A violation thrown in the middle of a frame: that frame is in the replay too, and the
// replay throws in it again.
TEST_F(FuzzerTest, a_contract_violation_inside_a_frame_is_replayed_up_to_that_frame) {
    // At the first kill, a tick that breaks a contract in the next frame's ENTITY pass.
    RefPtr<TickEntry> trap;
    auto const set_trap = [&trap]() -> std::optional<std::string> {
        if (score > 0 && !trap)
            trap = game().ticking->add_tick_function([] { contract_failure("The trap went off."); },
                                                     TickOrder::ENTITY);
        return std::nullopt;
    };
    auto settings = options(12, 10);
    settings.extra_check = set_trap;
    auto const result = run_seed(settings);
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->invariant, "no contract violation");
    EXPECT_EQ(result.failure->detail, "The trap went off.");
    EXPECT_EQ(result.coverage.frames, result.failure->frame) << "the frame that threw never ended";
    auto const replay = Replay::read(result.replay);
    EXPECT_EQ(static_cast<int>(replay.frames.size()), result.failure->frame + 1);

    trap = nullptr;
    auto const again = check_replay(result.replay, {}, set_trap);
    ASSERT_TRUE(again.failure);
    EXPECT_EQ(again.failure->frame, result.failure->frame);
    EXPECT_EQ(again.failure->game_ms, result.failure->game_ms);
    EXPECT_EQ(again.failure->detail, "The trap went off.");
    trap = nullptr;
}

// Built with AddressSanitizer, a memory error ends the process from inside a frame: the
// replay is finished with that frame, and the failure is told on the way out.
TEST_F(FuzzerTest, a_sanitizer_report_finishes_the_replay_with_the_frame_it_came_in) {
    if (!sanitized())
        GTEST_SKIP() << "built without AddressSanitizer";
    int frame = -1;
    RefPtr<TickEntry> fault;
    auto settings = options(31, 2);
    settings.extra_check = [&]() -> std::optional<std::string> {
        // Frame 701 reads freed memory in its ENTITY pass.
        if (++frame == 700)
            fault = game().ticking->add_tick_function(
                [] {
                    int* freed = new int(7);
                    delete freed;
                    [[maybe_unused]] int const read = *static_cast<int volatile*>(freed);
                },
                TickOrder::ENTITY);
        return std::nullopt;
    };
    EXPECT_DEATH(run_seed(settings),
                 "heap-use-after-free(.|\n)*FAILED: seed 31, frame 701 .*no sanitizer report");
    auto const replay = Replay::read(m_dir / "vorlix-fuzz-31.replay");
    EXPECT_EQ(replay.seed, 31u);
    EXPECT_EQ(replay.frames.size(), 702u);
}

// The replay is the run: the program plays it headless and goes through exactly the same
// waves, kills and screens, line for line of the game's log.
TEST_F(FuzzerTest, the_program_replays_a_fuzz_run_line_for_line) {
    auto settings = options(13, 2);
    settings.keep_replay = true;
    settings.keep_log = true;
    auto const result = run_seed(settings);
    ASSERT_FALSE(result.failure) << describe(result);
    ASSERT_TRUE(std::filesystem::exists(result.replay));
    EXPECT_GE(result.coverage.games_started, 1);

    std::string const path = result.replay.string();
    char const* arguments[] = {"--replay", path.c_str(), "--headless"};
    LogCapture log;
    reset_game_state();
    Entity::next_id = 0;
    EXPECT_EQ(run_program(arguments, m_report, m_report), 0);
    ASSERT_GT(result.log.size(), 100u);
    EXPECT_EQ(log.lines, result.log);
}

} // namespace
} // namespace vorlix::fuzz
