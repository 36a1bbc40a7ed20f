#pragma once

// The whole-game fuzzer: the real game, headless, played from a seed with random input
// (pointer moves, presses and releases, held keys, long frames) that also aims at what is
// on the screen: the start and restart buttons, the shopkeeper, the shop's buttons
// (player.h). The game's rules are checked after every frame (invariants.h). Games may start
// late, at a later wave with upgrades bought (late_start.h). The run is recorded as it goes,
// so a broken rule, a contract violation or a sanitizer report leaves a replay that
// `vorlix_fuzz --check FILE` (and, for games started as usual, `vorlix --replay FILE
// --headless`) plays again, frame for frame.

#include "tools/fuzz/late_start.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorlix::fuzz {

// What broke, and in which frame (counted from 0, as the replay counts them).
struct Failure {
    int frame = -1;
    std::uint64_t game_ms = 0;
    std::string invariant;
    std::string detail;
};

// The memory of the process at one moment of a run.
struct MemorySample {
    int frame = 0;
    std::uint64_t game_ms = 0;
    std::size_t resident_bytes = 0;
    // Bytes the allocator hands out (what a leak or a growing list would show first).
    std::size_t heap_bytes = 0;
    int figures = 0;
    int entities = 0;
};

// How much of the game a run went through: a fuzzer that never reaches a shop tests little.
struct Coverage {
    int frames = 0;
    std::uint64_t game_ms = 0;
    int games_started = 0;
    int games_lost = 0;
    int shops_opened = 0;
    int purchases = 0;
    int pauses = 0;
    int long_frames = 0;
    int best_score = 0;
    int most_figures = 0;
    // The highest level the spawner reached, and the most coins on the screen at once.
    int best_wave = 0;
    int most_coins = 0;
    // Late games ended for climbing past the last wave (late_start.h).
    int games_stopped_past_the_last_wave = 0;
};

// An extra check run after every frame, for tests: the detail of the break, or nothing.
using ExtraCheck = std::function<std::optional<std::string>()>;

struct Options {
    std::uint64_t seed = 1;
    // How long to play, on the game's clock.
    std::uint64_t game_ms = 60'000;
    // Where the run's replay is written; it is kept only when the run fails, or always with
    // keep_replay.
    std::filesystem::path replay_dir = std::filesystem::temp_directory_path();
    bool keep_replay = false;
    // Plays on past broken invariants (each told once, at its first break) rather than
    // ending the run at the first; a contract violation or a sanitizer report still ends it.
    bool keep_going = false;
    // How every game starts; by default as in the game.
    LateStartOptions late_start;
    ExtraCheck extra_check;
    // The programs named in the commands that reproduce a failure: the game, and this
    // fuzzer's checks of a replay.
    std::string program = "vorlix";
    std::string fuzzer = "vorlix_fuzz";
    // Prints the memory every this many milliseconds of game time (0: never).
    std::uint64_t memory_every_ms = 0;
    // Where failures and memory lines go.
    std::FILE* report = stdout;
    // Keeps the game's log lines in the result (short runs only: they pile up).
    bool keep_log = false;
};

struct Result {
    std::uint64_t seed = 0;
    // The run's late start, which its replay needs to play the same.
    LateStartOptions late_start;
    Coverage coverage;
    // The first break, and the first break of every invariant that broke, in order.
    std::optional<Failure> failure;
    std::vector<Failure> failures;
    // The replay, while it exists (kept for failures or on request).
    std::filesystem::path replay;
    // Taken the frame after each game over, when the game holds only what it keeps on
    // purpose (the final score and the restart button).
    std::vector<MemorySample> after_game_over;
    // Taken every memory_every_ms of game time.
    std::vector<MemorySample> periodic;
    std::vector<std::string> log;
};

// Plays one seed: the real game on the scripted platform with SystemRandom(seed), pictures
// from the current asset root, in a Session of its own as the program plays, so no other
// run (nor fonts or shop constants of its own) may be alive around the call.
Result run_seed(Options const& options);

// Plays a replay headless under the same checks (and `extra_check`), its games started as
// the run's were; the failure, if any, comes at the frame the replay reproduces it.
Result check_replay(std::filesystem::path const& path, LateStartOptions const& late_start = {},
                    ExtraCheck extra_check = {});

// The lines that tell the failures: seed, frame, invariant, replay and the commands that
// reproduce them.
std::string describe(Result const& result, std::string const& program = "vorlix",
                     std::string const& fuzzer = "vorlix_fuzz");

// The process's resident memory (VmRSS), in bytes.
std::size_t resident_bytes();
// The bytes the allocator has handed out and not taken back.
std::size_t heap_bytes();
// The heap one enemy figure costs, spawned, drawn and settled, averaged over `figures`
// in a headless game of their own (pictures from the current asset root).
std::size_t figure_bytes(int figures);
// Whether this build runs under AddressSanitizer.
bool sanitized();

} // namespace vorlix::fuzz
