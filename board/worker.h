#pragma once

// Verification in worker processes. The rules keep their state in module variables, one
// set per process, and a hostile file must cost at most the process that plays it: each
// run is played by a worker of its own (`vorlix-board --worker`), under limits on CPU
// time, memory, frames and events per frame, reading the replay on its standard input and
// writing one line on its standard output.

#include "verify/verify.h"

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace vorlix::board {

struct WorkerLimits {
    // Past it the worker is stopped (SIGXCPU, then SIGKILL a second later).
    int cpu_seconds = 30;
    // Address space; not applied under AddressSanitizer, whose shadow memory alone is
    // larger.
    std::size_t memory_mib = 1024;
    // About 4.6 hours of game at 60 frames a second; no hand makes 256 events in a frame.
    VerifyLimits verify{.max_frames = 1'000'000, .max_events_per_frame = 256};
    std::size_t max_bytes = 4 * 1024 * 1024;
};

// The worker's arguments after `--worker`, and back.
std::vector<std::string> worker_arguments(std::string const& name, WorkerLimits const& limits);
// Parses them; none with a one-line problem.
std::optional<WorkerLimits> parse_worker_arguments(std::vector<std::string> const& arguments,
                                                   std::string& name, std::string& problem);

// Sets this process's CPU time and memory limits.
void apply_worker_limits(WorkerLimits const& limits);
// The worker's whole work: the replay from `in`, played as `name`, and one line on `out`:
// "score S wave W", "no game lost" or "refused REASON". Returns the exit status.
int run_worker(std::string const& name, WorkerLimits const& limits, std::FILE* in, std::FILE* out);

// What became of a run handed to a worker.
struct Verdict {
    enum class Kind {
        // Played to its end: the last game lost in it, or none.
        Played,
        // Not a whole replay, a limit passed, a kept game not lost at its end.
        Refused,
        // The worker died or said nothing sensible; `reason` says how.
        Died,
    };
    Kind kind = Kind::Died;
    std::optional<GameResult> result;
    std::string reason;
};

// Starts `command` (the program and its arguments), hands it the replay, and waits at most
// `wall_limit` for its line before killing it.
Verdict verify_in_worker(std::vector<std::string> const& command, std::string const& replay,
                         std::chrono::milliseconds wall_limit);

} // namespace vorlix::board
