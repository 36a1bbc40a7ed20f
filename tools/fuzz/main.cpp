// vorlix_fuzz: plays the real game headless from seeds with random input, checks its
// invariants after every frame and leaves a replay of every failure.

#include "app/identity.h"
#include "engine/assets.h"
#include "engine/core/app_name.h"
#include "engine/core/contract.h"
#include "engine/core/whole_number.h"
#include "tools/fuzz/fuzzer.h"

#include <SDL.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Turns the command line into one of two jobs: checking one replay, or playing a row of seeds one
// after another in the same process. The options settle in locals of main and are copied into a
// fresh Options for each seed; each Result brings back coverage figures, perhaps a failure, and
// memory samples that pile up over the seeds for sum_up_memory. The game's name, the SDL drivers
// and the place of the pictures have to be settled before the first frame is played. The exit
// status is 0 for a clean run, 1 for a failure or an exception and 2 for bad usage.
constexpr char const* usage_text =
    "Usage: vorlix_fuzz [--seed N] [--seeds K] [--minutes M] [--replay-dir DIR] [--memory-every S]\n"
    "                   [--warm-up W] [--assets DIR] [--keep-replays] [--keep-going]\n"
    "                   [--start-wave W] [--upgrades U]\n"
    "       vorlix_fuzz --check FILE [--start-wave W] [--upgrades U]\n"
    "\n"
    "Plays the game headless from seeds N, N+1, ... N+K-1 (default 1 and 1), M minutes of game\n"
    "time each (default 60, fractions allowed), with random input, and checks the game's\n"
    "invariants after every frame. A failure writes a replay into DIR (default: the current\n"
    "directory) and prints how to reproduce it; the status is then 1.\n"
    "\n"
    "  --memory-every S  print the resident memory every S seconds of game time, and sum up\n"
    "                    the memory after each game over at the end\n"
    "  --warm-up W       minutes of the first seed's game time before the memory is compared\n"
    "                    (default 30: pictures of every coin size cached, the heap settled)\n"
    "  --assets DIR      take the pictures from DIR instead of the game's own (a replay then\n"
    "                    only reproduces with the same pictures)\n"
    "  --keep-replays    keep the replays of runs that passed too\n"
    "  --keep-going      play each seed to its end past broken invariants, telling each\n"
    "                    invariant once, at its first break (the replay holds the whole run)\n"
    "  --start-wave W    start every game at wave W instead of 1 (up to 30), or at a wave\n"
    "                    drawn for each game from LOW-HIGH (e.g. 10-30); a late game that\n"
    "                    climbs past wave 30 is ended, lost through the life counter\n"
    "  --upgrades U      start every game with U upgrades bought (up to 40), or a number\n"
    "                    drawn for each game from LOW-HIGH, each offer drawn in turn\n"
    "                    (the late start is set in a game's first frame; a replay of it plays\n"
    "                    the same only with the same --start-wave and --upgrades)\n"
    "  --check FILE      play a replay under the same checks and report what breaks, each\n"
    "                    invariant at its first break\n";

// Takes the text only if from_chars uses up all of it: "5" passes, while "5x" stops at the x and
// is refused, as are an empty text and a leading space. In the "5x" case value has already been
// overwritten with 5, so a caller must not go on with it after false.
template <typename T> bool parse_number(std::string_view text, T& value) {
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

// Returns the status instead of exiting, so that main can write return bad_usage(...). Status 2
// keeps a mistyped command apart from a found failure, which gives 1.
int bad_usage(std::string const& problem) {
    std::fprintf(stderr, "vorlix_fuzz: %s\n\n%s", problem.c_str(), usage_text);
    return 2;
}

// The real game executable of the same build, when it lies where the build puts it.
std::string program_path() {
    std::error_code error;
    // The link leads to the running executable whatever the current directory is. The error_code
    // overload reports a failure in error rather than throwing, so the plain name below can serve
    // as the fallback.
    auto const self = std::filesystem::canonical("/proc/self/exe", error);
    if (!error) {
        // The first parent_path drops the file name, the next two climb two directories:
        // /b/tools/fuzz/vorlix_fuzz gives /b/vorlix.
        auto const candidate = self.parent_path().parent_path().parent_path() / "vorlix";
        if (std::filesystem::exists(candidate, error))
            return candidate.string();
    }
    // A bare name, left for the shell to find, so that the printed command still reads as one.
    return "vorlix";
}

std::string fuzzer_path() {
    std::error_code error;
    auto const self = std::filesystem::canonical("/proc/self/exe", error);
    return error ? "vorlix_fuzz" : self.string();
}

// Gives a double so that differences can be taken after converting: memory that shrank then shows
// as a negative growth, where subtracting two size_t values would wrap to a huge number.
double mib(std::size_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// The memory right after each game over, when the game holds only what it keeps on
// purpose, from the first sample after the warm-up to the last.
void sum_up_memory(std::vector<vorlix::fuzz::MemorySample> const& samples, std::uint64_t warm_up_ms) {
    // Only the first match is sought. Every sample after it counts, whatever its own game_ms says,
    // so the samples must stay in the order they were taken.
    auto warm = std::find_if(samples.begin(), samples.end(),
                             [&](auto const& sample) { return sample.game_ms >= warm_up_ms; });
    // A comparison needs two samples. The test against end() has to come first, since warm + 1 may
    // not be formed from end(). Past this point samples is not empty, so back() is allowed.
    if (warm == samples.end() || warm + 1 == samples.end()) {
        std::printf("memory: too few game overs after the warm-up to compare\n");
        return;
    }
    std::size_t max_resident = warm->resident_bytes;
    std::size_t max_heap = warm->heap_bytes;
    // Starts at the warm-up sample itself, so the largest growth is never below zero even when the
    // final growth is.
    for (auto it = warm; it != samples.end(); ++it) {
        max_resident = std::max(max_resident, it->resident_bytes);
        max_heap = std::max(max_heap, it->heap_bytes);
    }
    auto const& last = samples.back();
    std::printf("memory after game overs (%zu samples after %.0f min of warm-up):\n",
                static_cast<std::size_t>(samples.end() - warm), static_cast<double>(warm_up_ms) / 60'000.0);
    std::printf("  resident: warm-up %.2f MiB, final %.2f MiB, growth %+.2f MiB, largest growth %+.2f MiB\n",
                mib(warm->resident_bytes), mib(last.resident_bytes),
                mib(last.resident_bytes) - mib(warm->resident_bytes),
                mib(max_resident) - mib(warm->resident_bytes));
    std::printf("  heap:     warm-up %.1f KiB, final %.1f KiB, growth %+.1f KiB, largest growth %+.1f KiB\n",
                static_cast<double>(warm->heap_bytes) / 1024.0, static_cast<double>(last.heap_bytes) / 1024.0,
                (static_cast<double>(last.heap_bytes) - static_cast<double>(warm->heap_bytes)) / 1024.0,
                (static_cast<double>(max_heap) - static_cast<double>(warm->heap_bytes)) / 1024.0);
}

} // namespace

int main(int argc, char** argv) {
    // Before anything reads a replay, whose mark carries the game's name.
    vorlix::set_app_name(vorlix::game_name);
    // The defaults here and below are also written out in usage_text; change both together.
    std::uint64_t first_seed = 1;
    int seeds = 1;
    double minutes = 60;
    std::filesystem::path replay_dir = ".";
    double memory_every_s = 0;
    double warm_up_minutes = 30;
    std::optional<std::filesystem::path> assets;
    std::optional<std::filesystem::path> check;
    bool keep_replays = false;
    bool keep_going = false;
    vorlix::fuzz::LateStartOptions late_start;

    // The views point into argv, which lives as long as the program, so nothing is copied. The
    // program's own name is left out.
    std::vector<std::string_view> const arguments(argv + 1, argv + argc);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view const argument = arguments[i];
        // Steps i onto the value it hands out, so that the loop's own ++i then lands on the next
        // option. It must be called at most once per option, or it would swallow the following
        // one.
        auto value = [&]() -> std::optional<std::string_view> {
            if (i + 1 >= arguments.size())
                return std::nullopt;
            return arguments[++i];
        };
        // Options without a value have to be tested before the branch that calls value(), or they
        // would eat the argument behind them. In every branch after that one text is set, so *text
        // needs no further check.
        std::optional<std::string_view> text;
        if (argument == "--help" || argument == "-h") {
            std::fputs(usage_text, stdout);
            return 0;
        } else if (argument == "--keep-replays") {
            keep_replays = true;
        } else if (argument == "--keep-going") {
            keep_going = true;
        } else if (!(text = value())) {
            return bad_usage("option " + std::string(argument) + " needs a value");
        } else if (argument == "--seed") {
            // The whole 64-bit range is let through, 0 included, so that any seed printed by a run
            // can be given back.
            auto const seed = vorlix::parse_whole_number<std::uint64_t>(
                *text, 0, std::numeric_limits<std::uint64_t>::max());
            if (!seed)
                return bad_usage("--seed takes a whole number");
            first_seed = *seed;
        } else if (argument == "--seeds") {
            auto const count = vorlix::parse_whole_number(*text, 1, std::numeric_limits<int>::max());
            if (!count)
                return bad_usage("--seeds takes a whole number from 1 up");
            seeds = *count;
        } else if (argument == "--minutes") {
            // Written as !(minutes > 0) rather than minutes <= 0 because from_chars also reads
            // "nan", and a NaN fails every such comparison: this form refuses it.
            if (!parse_number(*text, minutes) || !(minutes > 0))
                return bad_usage("--minutes takes a positive number");
        } else if (argument == "--memory-every") {
            if (!parse_number(*text, memory_every_s) || !(memory_every_s > 0))
                return bad_usage("--memory-every takes a positive number of seconds");
        } else if (argument == "--warm-up") {
            // Zero is allowed here, unlike for the other times: the comparison then starts at the
            // very first game over.
            if (!parse_number(*text, warm_up_minutes) || !(warm_up_minutes >= 0))
                return bad_usage("--warm-up takes a number of minutes");
        } else if (argument == "--start-wave") {
            // The limit and the message share one constant, but usage_text spells the number out
            // and has to follow by hand.
            auto const span = vorlix::fuzz::parse_span(*text, 1, vorlix::fuzz::LateStartOptions::last_wave);
            if (!span)
                return bad_usage("--start-wave takes a wave from 1 to " +
                                 std::to_string(vorlix::fuzz::LateStartOptions::last_wave) + ", or LOW-HIGH");
            late_start.wave = *span;
        } else if (argument == "--upgrades") {
            auto const span =
                vorlix::fuzz::parse_span(*text, 0, vorlix::fuzz::LateStartOptions::most_upgrades);
            if (!span)
                return bad_usage("--upgrades takes a number from 0 to " +
                                 std::to_string(vorlix::fuzz::LateStartOptions::most_upgrades) +
                                 ", or LOW-HIGH");
            late_start.upgrades = *span;
        } else if (argument == "--replay-dir") {
            replay_dir = *text;
        } else if (argument == "--assets") {
            assets = *text;
        } else if (argument == "--check") {
            check = *text;
        } else {
            return bad_usage("unknown option '" + std::string(argument) + "'");
        }
    }

    // Headless: nothing opens a window, but SDL's surfaces and fonts still need SDL.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    // The last argument 0 leaves a driver already chosen in the environment alone. Both variables
    // must be set before SDL starts its video or audio.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    try {
        // Done inside the try and ahead of both jobs, so that an exception here ends the program
        // with a message before any seed is played.
        if (assets)
            vorlix::assets::override_location_for_testing(*assets);
        else
            vorlix::assets::assets_location();
        // Checking replaces the seeds altogether and returns before the replay directory is made.
        // The late start is passed along because the replay does not carry it.
        if (check) {
            auto const result = vorlix::fuzz::check_replay(*check, late_start);
            std::printf("%s", vorlix::fuzz::describe(result, program_path(), fuzzer_path()).c_str());
            std::printf("%d frames, %.1f s of game time\n", result.coverage.frames,
                        static_cast<double>(result.coverage.game_ms) / 1000.0);
            return result.failure ? 1 : 0;
        }
        // Made before the first seed, so that an unusable directory shows at once and not when the
        // first failure wants to be written. A directory that exists already is no error.
        std::filesystem::create_directories(replay_dir);
    } catch (std::exception const& error) {
        std::fprintf(stderr, "vorlix_fuzz: %s\n", error.what());
        return 1;
    }

    std::string const late = late_start.arguments();
    // The last seed is first + count - 1: seed 5 with 3 seeds prints 5..7.
    std::printf("vorlix_fuzz: seeds %llu..%llu, %.1f min of game time each%s%s%s\n",
                static_cast<unsigned long long>(first_seed),
                static_cast<unsigned long long>(first_seed + static_cast<std::uint64_t>(seeds) - 1), minutes,
                late.empty() ? "" : ", games started with ", late.c_str(),
                vorlix::fuzz::sanitized() ? ", under AddressSanitizer" : "");
    // Output to a pipe or file is buffered; flushing keeps the lines so far visible during a long
    // run and if the process dies.
    std::fflush(stdout);
    int failures = 0;
    std::vector<vorlix::fuzz::MemorySample> after_game_over;
    for (int i = 0; i < seeds; ++i) {
        vorlix::fuzz::Options options;
        options.seed = first_seed + static_cast<std::uint64_t>(i);
        // Fractions of a minute survive the conversion: 0.5 becomes 30000 ms.
        options.game_ms = static_cast<std::uint64_t>(minutes * 60'000.0);
        options.replay_dir = replay_dir;
        options.keep_replay = keep_replays;
        options.program = program_path();
        options.fuzzer = fuzzer_path();
        options.keep_going = keep_going;
        options.late_start = late_start;
        options.memory_every_ms = static_cast<std::uint64_t>(memory_every_s * 1000.0);
        auto const started = std::chrono::steady_clock::now();
        vorlix::fuzz::Result result;
        try {
            // An exception is not a broken invariant: it ends the whole run at once, without the
            // remaining seeds or the memory summary. Broken invariants come back in
            // result.failure.
            result = vorlix::fuzz::run_seed(options);
        } catch (std::exception const& error) {
            std::fprintf(stderr, "vorlix_fuzz: seed %llu: %s\n",
                         static_cast<unsigned long long>(options.seed), error.what());
            return 1;
        }
        double const seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        auto const& c = result.coverage;
        std::string const stopped = late.empty() ? ""
                                                 : ", " + std::to_string(c.games_stopped_past_the_last_wave) +
                                                       " stopped past the last wave";
        // The floor under seconds keeps the frame rate from dividing by zero.
        std::printf("seed %llu: %s after %d frames, %.1f min of game time in %.0f s (%.0f frames/s); "
                    "%d games, %d lost, %d shops, %d purchases, %d pauses, %d long frames, best score %d, "
                    "most figures %d, highest wave %d, most coins at once %d%s\n",
                    static_cast<unsigned long long>(result.seed), result.failure ? "FAILED" : "ok", c.frames,
                    static_cast<double>(c.game_ms) / 60'000.0, seconds, c.frames / std::max(seconds, 1e-9),
                    c.games_started, c.games_lost, c.shops_opened, c.purchases, c.pauses, c.long_frames,
                    c.best_score, c.most_figures, c.best_wave, c.most_coins, stopped.c_str());
        std::fflush(stdout);
        // A failed seed is counted and the next one still plays; --keep-going only rules what
        // happens within a seed.
        if (result.failure)
            ++failures;
        after_game_over.insert(after_game_over.end(), result.after_game_over.begin(),
                               result.after_game_over.end());
    }
    // The summary informs only; memory growth does not change the exit status.
    if (memory_every_s > 0) {
        sum_up_memory(after_game_over, static_cast<std::uint64_t>(warm_up_minutes * 60'000.0));
        // What the game keeps on purpose until its end: one figure per enemy won.
        std::printf("  an enemy figure costs %zu heap bytes until the game over (1000 weighed)\n",
                    vorlix::fuzz::figure_bytes(1000));
    }
    return failures == 0 ? 0 : 1;
}
