#include "tools/fuzz/fuzzer.h"

#include "engine/core/contract.h"
#include "engine/game.h"
#include "engine/core/log.h"
#include "engine/platform/replay.h"
#include "engine/systems/input.h"
#include "engine/systems/ticking.h"
#include "game/counters.h"
#include "game/fire.h"
#include "game/program.h"
#include "support/gameplay.h"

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

// Each invariant catches the fault it is about: the fault is made once the game has run a
// while, and the next frame's checks name it.
struct Fault {
    char const* name;
    char const* invariant;
    void (*make)();
};

void PrintTo(Fault const& fault, std::ostream* out) {
    *out << fault.name;
}

class InvariantTest : public FuzzerTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(InvariantTest, names_the_fault_in_the_frame_after_it_was_made) {
    int made_at = -1;
    int frame = -1;
    auto settings = options(21, 2);
    settings.extra_check = [&]() -> std::optional<std::string> {
        ++frame;
        // Made while the left button is up: held over the restart button, a restart in the
        // frame of the loss is the game's rule, not a fault.
        if (made_at == -1 && frame >= 600 && game().world->count_entities(typeid(FireEntity)) == 1 &&
            !game().input->is_mouse_left_click_down()) {
            GetParam().make();
            made_at = frame;
        }
        return std::nullopt;
    };
    auto const result = run_seed(settings);
    ASSERT_NE(made_at, -1) << "no game was running";
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->invariant, GetParam().invariant) << result.failure->detail;
    EXPECT_EQ(result.failure->frame, made_at + 1);
    EXPECT_TRUE(std::filesystem::exists(result.replay));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, InvariantTest,
    ::testing::Values(Fault{"two_fires", "at most one fire",
                            [] { game().world->spawn_entity(make<FireEntity>(1024.0, 200.0)); }},
                      Fault{"negative_enemies", "enemies never below 0", [] { enemy = -1; }},
                      Fault{"falling_score", "the score never falls within a game", [] { score -= 1000; }},
                      Fault{"destroyed_but_listed", "every listed entity is alive",
                            [] { game().world->get_single_entity<FireEntity>()->_report_destroyed(); }},
                      Fault{"fire_after_game_over", "no fire after the game is over",
                            [] { game_over = true; }},
                      Fault{"restart_in_the_frame_of_the_loss", "every loss shows its game-over screen",
                            [] {
                                // Lost and started again within one frame, as the restart button does.
                                end_game();
                                for (auto const& entity : game().world->get_entities())
                                    entity->destroy();
                                game_over = false;
                                game_start();
                            }}),
    [](::testing::TestParamInfo<Fault> const& info) { return std::string(info.param.name); });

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

    auto const again = check_replay(result.replay, score_below_5);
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

    auto const again = check_replay(result.replay, settings.extra_check);
    ASSERT_EQ(again.failures.size(), 1u);
    EXPECT_EQ(again.failures.front().frame, result.failure->frame);
    EXPECT_EQ(again.failures.front().detail, result.failure->detail);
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
    auto const again = check_replay(result.replay, set_trap);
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
