/*
 * Plays the game on a scripted platform with seeded input, checks its rules after every frame and
 * records the input so that a failure can be played again. run_seed builds the session and hooks a
 * FuzzRun to the end of each frame; FuzzRun writes the frame to the replay, has FrameWatch check
 * it, and then either closes the game or plans the next frame. check_replay sends a recorded game
 * through the same FrameWatch, so both report broken rules in the same terms. One seed feeds the
 * game's random source, the player and the late start, and the run in progress is shared with the
 * sanitizer's callback through FuzzRun::active.
 */
#include "tools/fuzz/fuzzer.h"

#include "app/session.h"
#include "engine/core/contract.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/game.h"
#include "engine/platform/replay/replay.h"
#include "engine/platform/replay/replay_platform.h"
#include "engine/platform/scripted/scripted_platform.h"
#include "engine/systems/ticking.h"
#include "engine/systems/world.h"
#include "game/coin_spawner.h"
#include "game/coins.h"
#include "game/counters.h"
#include "game/fire.h"
#include "game/powerup_menu.h"
#include "game/vorlix.h"
#include "tools/fuzz/entities.h"
#include "tools/fuzz/invariants.h"
#include "tools/fuzz/player.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang answers through __has_feature. The test is nested because a preprocessor without
// __has_feature could not parse the call in a single condition.
#define VORLIX_FUZZ_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(VORLIX_FUZZ_ASAN)
// GCC's way of saying the same; the guard above keeps a compiler that answers both ways from
// defining the macro twice.
#define VORLIX_FUZZ_ASAN 1
#endif

#ifdef VORLIX_FUZZ_ASAN
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// GCC ships the runtime's function without its header.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif
#endif

namespace vorlix::fuzz {

namespace {

// Each invariant is told once, at its first break.
void add_first_break(std::vector<Failure>& failures, Failure failure) {
    // Matched by rule name alone: a later break of the same rule is dropped even when its detail
    // differs, so the list stays short when a run goes on after a failure.
    for (auto const& known : failures)
        if (known.invariant == failure.invariant)
            return;
    failures.push_back(std::move(failure));
}

// What runs after every frame, playing or checking a replay alike: the game's rules, what
// the run went through, and in a late run the late start of a game that has just begun or
// the end of one that climbed past the last wave.
class FrameWatch {
public:
    // The seed given here must be the run's own: the late start draws from it, and a replay
    // reaches the same waves and upgrades only with the same seed and options.
    FrameWatch(ExtraCheck extra, LateStartOptions const& late_start, std::uint64_t seed)
        : m_extra(std::move(extra)), m_late_start(late_start, seed), m_late(late_start.active()) {}

    Coverage coverage;

    // Every rule the frame breaks, in the order they are checked, then the injected check.
    std::vector<Failure> after_frame(int frame, std::uint32_t milliseconds) {
        // Frames count from 0, so the number played is one more than the index.
        coverage.frames = frame + 1;
        // Added before the checks, so a failure's time includes the frame that broke the rule:
        // after frames of 16, 16 and 120 ms, a break in frame 2 is told at 152 ms.
        coverage.game_ms += milliseconds;
        if (milliseconds >= 100)
            ++coverage.long_frames;
        std::vector<Failure> broken;
        for (auto& violation : m_invariants.check())
            broken.push_back(
                Failure{frame, coverage.game_ms, std::move(violation.rule), std::move(violation.detail)});
        if (m_extra) {
            if (auto detail = m_extra())
                broken.push_back(Failure{frame, coverage.game_ms, "injected check", std::move(*detail)});
        }
        auto const& world = *game().world;
        // The order matters: follow and play_late both ask m_invariants about the frame just
        // checked, and the late start changes the game only once that frame has been checked and
        // counted. Its changes are first judged in the next frame.
        follow(world);
        if (m_late)
            play_late(world);
        return broken;
    }

private:
    // Acts only while both a fire and a spawner exist. The frame in which a game began receives
    // its late start; later frames only test whether the wave has passed the last one.
    void play_late(WorldSystem const& world) {
        auto const fire = first<FireEntity>(world);
        auto const spawner = first<CoinSpawner>(world);
        if (!fire || !spawner)
            return;
        if (m_invariants.began_game())
            m_late_start.begin_game(*spawner, *fire->powers);
        else if (m_late_start.stop_past_the_last_wave(*spawner))
            ++coverage.games_stopped_past_the_last_wave;
    }

    // Finds events by comparing this frame's state with the one remembered from the frame before,
    // then remembers the new state. Each remembered value must therefore be updated after its
    // comparison.
    void follow(WorldSystem const& world) {
        if (m_invariants.began_game()) {
            ++coverage.games_started;
            // This game was lost and restarted within one frame, so game_over was never seen set
            // at a frame's end and the test further down would miss the loss.
            if (m_invariants.ended_game_unseen())
                ++coverage.games_lost;
            // A new game's lower count would otherwise pass for a purchase.
            m_enemy = 0;
        }
        // A purchase shows as a fall in enemies since the last frame. Two in one frame count once,
        // and one outweighed by a kill is not seen: from 12, a gain of 5 and a price of 3 leave
        // 14.
        if (count<FireEntity>(world) != 0 && enemy < m_enemy)
            ++coverage.purchases;
        m_enemy = enemy;
        // Counts the change, not the state, so a game-over screen that stays up for many frames is
        // one loss.
        if (game_over && !m_game_over)
            ++coverage.games_lost;
        m_game_over = game_over;
        // A shop stays in the world for many frames; its id tells a new one from the one already
        // counted.
        if (auto const shop = first<PowerupMenu>(world); shop && shop->id != m_shop_id) {
            m_shop_id = shop->id;
            ++coverage.shops_opened;
        }
        if (game().time_factor == 0 && m_time_factor != 0)
            ++coverage.pauses;
        m_time_factor = game().time_factor;
        coverage.best_score = std::max(coverage.best_score, score);
        coverage.most_figures = std::max(coverage.most_figures, static_cast<int>(count<EnemyEntity>(world)));
        if (auto const spawner = first<CoinSpawner>(world))
            coverage.best_wave = std::max(coverage.best_wave, spawner->level);
        coverage.most_coins = std::max(coverage.most_coins, static_cast<int>(count<ClassicCoinEntity>(world) +
                                                                             count<WizardCoinEntity>(world)));
    }

    Invariants m_invariants;
    ExtraCheck m_extra;
    LateStart m_late_start;
    bool m_late;
    int m_enemy = 0;
    int m_shop_id = -1;
    bool m_game_over = false;
    double m_time_factor = 1;
};

MemorySample sample_memory(int frame, std::uint64_t game_ms) {
    auto const& world = *game().world;
    // Filled by position. Both byte counts are std::size_t, so swapping them would compile
    // unnoticed.
    return {frame,
            game_ms,
            resident_bytes(),
            heap_bytes(),
            static_cast<int>(count<EnemyEntity>(world)),
            static_cast<int>(world.entities.size())};
}

std::string kib(std::size_t bytes) {
    // Rounds to the nearest KiB: 1535 bytes give 1, 1536 give 2.
    return std::to_string((bytes + 512) / 1024) + " KiB";
}

// The replay's file name: the seed, and the late start, which the replay needs.
std::string replay_name(std::uint64_t seed, LateStartOptions const& late_start) {
    std::string name = "vorlix-fuzz-" + std::to_string(seed);
    // Runs of one seed with and without a late start get different names, so neither overwrites
    // the other's replay.
    if (late_start.active())
        name += "-wave" + to_string(late_start.wave) + "-upgrades" + to_string(late_start.upgrades);
    return name + ".replay";
}

// One seed's run. The sanitizer's death callback reaches the one in progress.
class FuzzRun {
public:
    // Keeps references to both arguments. The options must outlive the run; the platform belongs
    // to the session, so once that is gone only members that leave m_platform alone, such as
    // result(), may be called.
    FuzzRun(Options const& options, ScriptedPlatform& platform)
        : m_options(options), m_platform(platform), m_player(options.seed),
          m_watch(options.extra_check, options.late_start, options.seed) {
        m_replay_path = options.replay_dir / replay_name(options.seed, options.late_start);
        m_writer = std::make_unique<ReplayWriter>(m_replay_path, options.seed);
    }

    // The sanitizer's callback takes no argument, so this is how it finds the run. Null whenever
    // no game is being played.
    static inline FuzzRun* active = nullptr;

    // Must run before the frame starts, since it queues the frame's events and sets its length.
    // Frame 0 gets an empty plan without asking the player, whose first draws go to frame 1.
    void plan_next_frame(int frame) {
        m_pending_frame = frame;
        if (frame == 0) {
            m_pending = {};
        } else {
            m_pending = m_player.plan();
        }
        for (auto const& event : m_pending.events)
            m_platform.queue_event(frame, event);
        // The default rather than a per-frame entry, which would pile up over an hour; the
        // next frame to start is this one.
        m_platform.set_default_frame_ms(m_pending.milliseconds);
    }

    // Writes the frame before checking it, so the replay already holds a frame that breaks a rule.
    // Unless the run is to close, it ends by planning the next frame, which keeps the input
    // coming.
    void frame_ended(std::span<Event const> events, std::uint64_t elapsed_ms) {
        int const frame = m_pending_frame;
        m_writer->frame(static_cast<std::uint32_t>(elapsed_ms), events);
        if (!m_options.keep_log)
            m_log.lines.clear();
        auto broken = m_watch.after_frame(frame, static_cast<std::uint32_t>(elapsed_ms));
        for (auto& failure : broken)
            record(std::move(failure));
        // The failures were moved from, but the vector keeps its size, so this still tells whether
        // the frame broke anything.
        if (!broken.empty() && !m_options.keep_going) {
            m_platform.close_after(frame + 1);
            return;
        }
        watch_memory(frame);
        // Tested after the frame's time was added, so a run may pass its limit by part of a frame:
        // with 1000 ms asked for and 990 played, a 16 ms frame ends it at 1006.
        if (m_watch.coverage.game_ms >= m_options.game_ms) {
            m_platform.close_after(frame + 1);
            return;
        }
        plan_next_frame(frame + 1);
    }

    // What ends a frame from the inside (a thrown violation, a sanitizer's abort): the frame
    // in progress goes into the replay, since it is where the failure happens.
    void failed_in_frame(std::string invariant, std::string detail) {
        // The writer holds as many frames as have ended: with frame 3 in progress it holds 0 to 2,
        // and 3 <= 3 adds the planned one. If frame_ended had already written it, a second copy
        // would shift the replay.
        if (m_writer->frames() <= m_pending_frame)
            m_writer->frame(m_pending.milliseconds, m_pending.events);
        // The coverage's time stops at the last frame checked, so the planned length of the frame
        // in progress is added.
        record(Failure{m_pending_frame, m_watch.coverage.game_ms + m_pending.milliseconds,
                       std::move(invariant), std::move(detail)});
    }

    void finish_replay() { m_writer->finish(); }

    // Moves the samples and the log out, so it is meant to be called once, at the end of the run.
    Result result() {
        Result result;
        result.seed = m_options.seed;
        result.late_start = m_options.late_start;
        result.coverage = m_watch.coverage;
        result.failures = m_failures;
        if (!m_failures.empty())
            result.failure = m_failures.front();
        result.replay = m_replay_path;
        result.after_game_over = std::move(m_after_game_over);
        result.periodic = std::move(m_periodic);
        result.log = std::move(m_log.lines);
        return result;
    }

    Options const& options() const { return m_options; }

private:
    void record(Failure failure) { add_first_break(m_failures, std::move(failure)); }

    void watch_memory(int frame) {
        std::uint64_t const now = m_watch.coverage.game_ms;
        // Two frames on, whatever the game over let go of has gone.
        m_game_over_frames = game_over ? m_game_over_frames + 1 : 0;
        // Equality, not at least: one sample for each game over, however long its screen stays.
        if (m_game_over_frames == 2)
            m_after_game_over.push_back(sample_memory(frame, now));
        // Zero turns off the periodic samples only; those after a game over are still taken.
        if (m_options.memory_every_ms == 0)
            return;
        if (now >= m_next_memory_ms) {
            // The next sample is due from now, not from a fixed grid, so a long frame never brings
            // several at once. With 60 000 ms between samples, one taken at 60 010 puts the next
            // at 120 010. Starting from 0, the first falls in the first frame.
            m_next_memory_ms = now + m_options.memory_every_ms;
            auto const sample = sample_memory(frame, now);
            m_periodic.push_back(sample);
            std::fprintf(m_options.report,
                         "memory: seed %llu frame %d game %.1f min: resident %s, heap %s, %d figures, %d "
                         "entities\n",
                         static_cast<unsigned long long>(m_options.seed), frame,
                         static_cast<double>(now) / 60'000.0, kib(sample.resident_bytes).c_str(),
                         kib(sample.heap_bytes).c_str(), sample.figures, sample.entities);
            std::fflush(m_options.report);
        }
    }

    Options const& m_options;
    ScriptedPlatform& m_platform;
    Player m_player;
    FrameWatch m_watch;
    LogCapture m_log;
    std::filesystem::path m_replay_path;
    std::unique_ptr<ReplayWriter> m_writer;
    // The plan of the frame in progress, kept after its events are queued because failed_in_frame
    // may have to write it to the replay.
    Player::Plan m_pending;
    int m_pending_frame = 0;
    std::vector<Failure> m_failures;
    std::vector<MemorySample> m_after_game_over;
    std::vector<MemorySample> m_periodic;
    int m_game_over_frames = 0;
    std::uint64_t m_next_memory_ms = 0;
};

#ifdef VORLIX_FUZZ_ASAN
// The report is out and the process is about to end: finish the replay and say where it is.
void on_sanitizer_death() {
    // run_seed will not get control back, so its closing steps are done here: record the failure,
    // finish the replay, then print where it is.
    FuzzRun* run = FuzzRun::active;
    if (!run)
        return;
    // Cleared first, so that a second call during the report finds no run and returns.
    FuzzRun::active = nullptr;
    run->failed_in_frame("no sanitizer report", "see the report above");
    run->finish_replay();
    Result const result = run->result();
    std::fprintf(stderr, "%s", describe(result, run->options().program, run->options().fuzzer).c_str());
    std::fflush(stderr);
}
#endif

void install_death_callback() {
#ifdef VORLIX_FUZZ_ASAN
    // The callback belongs to the whole process; the static makes the first seed install it and
    // later ones skip it.
    static bool const installed = [] {
        __sanitizer_set_death_callback(on_sanitizer_death);
        return true;
    }();
    (void)installed;
#endif
}

// Leaks of the run just ended, while the process goes on; 0 without LeakSanitizer.
int leak_check() {
#ifdef VORLIX_FUZZ_ASAN
    // The recoverable form reports leaks without ending the process, and returns non-zero when it
    // found some.
    return __lsan_do_recoverable_leak_check();
#else
    return 0;
#endif
}

} // namespace

// Plays one seed to its time limit or its first failure, or past failures with keep_going.
// Exceptions that end the game become failures in the result rather than leaving this function.
Result run_seed(Options const& options) {
    install_death_callback();
    // Declared outside the block so that it outlives the session: the frame callback refers to it,
    // and its result is read after the session is gone.
    std::optional<FuzzRun> run;
    {
        auto platform = std::make_unique<ScriptedPlatform>();
        // Taken before the pointer is moved into the session, which owns the platform from then
        // on.
        ScriptedPlatform& scripted = *platform;
        // As the program replays: its frames' lengths are the recorded ones, never waited for.
        Session session(std::move(platform), std::make_unique<SystemRandom>(options.seed),
                        SessionOptions{.fps_cap = 0});
        run.emplace(options, scripted);
        FuzzRun::active = &*run;
        session.game().on_frame_end = [&](std::span<Event const> events, std::uint64_t elapsed_ms) {
            run->frame_ended(events, elapsed_ms);
        };
        // The first frame needs its length before the launch; each later one is planned as the
        // frame before it ends.
        run->plan_next_frame(0);
        try {
            session.launch();
        } catch (ContractViolation const& violation) {
            run->failed_in_frame("no contract violation", violation.what());
        } catch (std::exception const& error) {
            run->failed_in_frame("no exception", error.what());
        }
        run->finish_replay();
        FuzzRun::active = nullptr;
        session.game().on_frame_end = nullptr;
    }
    Result result = run->result();
    // Only after the block, when the session has been destroyed: before that, the game's live
    // memory would still be in use.
    if (leak_check() != 0) {
        // A leak cannot be tied to a frame, so the last one played is named. It joins the list
        // behind earlier failures and becomes the main failure only when there was none.
        result.failures.push_back(Failure{result.coverage.frames - 1, result.coverage.game_ms,
                                          "no sanitizer report", "LeakSanitizer found leaks (report above)"});
        if (!result.failure)
            result.failure = result.failures.front();
    }
    if (!result.failure && !options.keep_replay) {
        std::error_code ignored;
        // With an error code, a file that cannot be removed does not throw and turn a passing seed
        // into an error. The path is then cleared so that the result points to no file.
        std::filesystem::remove(result.replay, ignored);
        result.replay.clear();
    }
    if (result.failure)
        std::fprintf(options.report, "%s", describe(result, options.program, options.fuzzer).c_str());
    return result;
}

// Plays the whole replay, going on after a broken rule, and collects the first break of each. The
// late start must be passed again, as the replay does not hold it.
Result check_replay(std::filesystem::path const& path, LateStartOptions const& late_start,
                    ExtraCheck extra_check) {
    Replay replay = Replay::read(path);
    Result result;
    result.seed = replay.seed;
    result.late_start = late_start;
    result.replay = path;
    // Copied out before the replay is moved into the platform; the handler below needs the length
    // of a frame that never ended.
    std::vector<std::uint32_t> lengths;
    for (auto const& frame : replay.frames)
        lengths.push_back(frame.milliseconds);
    FrameWatch watch(std::move(extra_check), late_start, result.seed);
    LogCapture log;
    {
        auto platform =
            std::make_unique<ReplayPlatform>(std::make_unique<ScriptedPlatform>(), std::move(replay), false);
        ReplayPlatform& replaying = *platform;
        Session session(std::move(platform), std::make_unique<SystemRandom>(result.seed),
                        SessionOptions{.fps_cap = 0});
        int frame = 0;
        session.game().on_frame_end = [&](std::span<Event const>, std::uint64_t elapsed_ms) {
            log.lines.clear();
            for (auto& failure : watch.after_frame(frame++, static_cast<std::uint32_t>(elapsed_ms)))
                add_first_break(result.failures, std::move(failure));
        };
        try {
            session.launch();
        } catch (std::exception const& error) {
            // Thrown in the frame being played, which never ended.
            int const at = replaying.frames_played() - 1;
            // These names match the ones run_seed records, so a failure found while fuzzing is
            // told under the same name when its replay is checked.
            bool const violation = dynamic_cast<ContractViolation const*>(&error) != nullptr;
            // The watch has only counted frames that ended, so the broken one's length is added:
            // after two frames of 16 ms, a throw in a 20 ms frame is told at 52 ms.
            add_first_break(result.failures,
                            Failure{at, watch.coverage.game_ms + lengths.at(static_cast<std::size_t>(at)),
                                    violation ? "no contract violation" : "no exception", error.what()});
        }
        session.game().on_frame_end = nullptr;
    }
    result.coverage = watch.coverage;
    if (!result.failures.empty())
        result.failure = result.failures.front();
    return result;
}

std::string describe(Result const& result, std::string const& program, std::string const& fuzzer) {
    if (result.failures.empty() && !result.failure)
        return "seed " + std::to_string(result.seed) + ": no failure\n";
    // A result that carries only its main failure is described as a list of one.
    std::vector<Failure> const failures =
        result.failures.empty() ? std::vector<Failure>{*result.failure} : result.failures;
    std::ostringstream out;
    for (auto const& failure : failures)
        out << "FAILED: seed " << result.seed << ", frame " << failure.frame << " (game time "
            << failure.game_ms / 1000.0 << " s): " << failure.invariant << ": " << failure.detail << '\n';
    if (!result.replay.empty()) {
        // Made absolute so that the printed commands work from any directory.
        std::string const replay = std::filesystem::absolute(result.replay).string();
        out << "  replay:    " << replay << '\n';
        // A late run can only be repeated by the fuzzer, which takes the start as options; any
        // other replay can also be played by the program itself.
        if (result.late_start.active()) {
            out << "  reproduce: " << fuzzer << " --check " << replay << ' ' << result.late_start.arguments()
                << '\n';
            out << "             (the late start is in these options, not in the replay: the game alone "
                   "would\n"
                   "             play it from the first wave)\n";
        } else {
            out << "  reproduce: " << program << " --replay " << replay << " --headless\n";
            out << "  re-check:  " << fuzzer << " --check " << replay << '\n';
        }
    }
    return out.str();
}

std::size_t resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0;
    std::size_t resident = 0;
    // The first two fields are the total and the resident size, counted in pages: 2560 resident
    // pages of 4096 bytes are 10 485 760 bytes. If the file cannot be opened, the answer is 0.
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::size_t heap_bytes() {
#ifdef VORLIX_FUZZ_ASAN
    // The sanitizer replaces malloc, so the C library's own counts would not show the game's
    // allocations.
    return __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 const info = mallinfo2();
    // Large blocks are mapped apart from the heap and are missing from uordblks; hblkhd adds them.
    return info.uordblks + info.hblkhd;
#endif
}

// Plays a short game of its own and divides the heap's growth by the number of figures, which must
// be above 0. A growth of 640 000 bytes over 1000 figures gives 640. Anything else the game
// allocates between the two weighings is shared among them, so a larger number gives a closer
// figure; 0 means the heap did not grow.
std::size_t figure_bytes(int figures) {
    LogCapture log;
    auto platform = std::make_unique<ScriptedPlatform>();
    ScriptedPlatform& scripted = *platform;
    Session session(std::move(platform), std::make_unique<SystemRandom>(1), SessionOptions{.fps_cap = 0});
    Game& game = session.game();
    game.initialize_game();
    std::size_t before = 0;
    std::size_t after = 0;
    int frame = 0;
    RefPtr<TickEntry> probe;
    game.on_start([&] {
        probe = game.ticking->add_tick_function(
            [&] {
                // Spawned once the first frames made what every frame needs; weighed once
                // they have fallen, been drawn and settled.
                if (frame == 2) {
                    // Weighed just before the spawning, so that the figures' own allocations all
                    // fall between the two readings.
                    before = heap_bytes();
                    for (int i = 0; i < figures; ++i)
                        game.world->spawn_entity(make<EnemyEntity>());
                }
                if (frame == 60)
                    after = heap_bytes();
                ++frame;
            },
            TickOrder::POST_RENDER);
    });
    // Frame 60, where the second weighing is taken, is the 61st counting from 0; closing earlier
    // would leave it at 0.
    scripted.close_after(61);
    game.start();
    probe = nullptr;
    return after > before ? (after - before) / static_cast<std::size_t>(figures) : 0;
}

// Tells callers which allocator heap_bytes measures, since sizes from the two kinds of build are
// not comparable.
bool sanitized() {
#ifdef VORLIX_FUZZ_ASAN
    return true;
#else
    return false;
#endif
}

} // namespace vorlix::fuzz
