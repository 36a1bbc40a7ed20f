/*
 * Runs a verification in a separate process and turns what comes back into a Verdict. On the
 * board's side verify_in_worker spawns the command, feeds it the replay on standard input and
 * collects its output until the end or the deadline. On the worker's side run_worker reads the
 * replay, plays it and prints one line with exit status 0, even for a refusal. A killed worker or
 * another status therefore counts as a death, and only a normal exit has its line read by
 * parse_verdict. Limits travel between the two as arguments that worker_arguments writes and
 * parse_worker_arguments reads.
 */
#include "board/worker.h"

#include "engine/core/contract.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <exception>

extern char** environ;

namespace vorlix::board {

namespace {

// Takes digits only, to the very end: "12x", "-1", an empty text and a number too large for size_t
// all give nullopt.
std::optional<std::size_t> whole(std::string const& text) {
    std::size_t value = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Writer and parser both use these by index, so a reordering must be made in both.
constexpr char const* option_names[] = {"--cpu-seconds", "--memory-mib", "--max-frames", "--max-events",
                                        "--max-bytes"};

} // namespace

// Every limit must be above 0, since parse_worker_arguments refuses a 0.
std::vector<std::string> worker_arguments(std::string const& name, WorkerLimits const& limits) {
    return {"--worker",      name,
            option_names[0], std::to_string(limits.cpu_seconds),
            option_names[1], std::to_string(limits.memory_mib),
            option_names[2], std::to_string(limits.verify.max_frames),
            option_names[3], std::to_string(limits.verify.max_events_per_frame),
            option_names[4], std::to_string(limits.max_bytes)};
}

std::optional<WorkerLimits> parse_worker_arguments(std::vector<std::string> const& arguments,
                                                   std::string& name, std::string& problem) {
    if (arguments.size() < 2 || arguments[0] != "--worker") {
        problem = "--worker needs the run's name";
        return std::nullopt;
    }
    name = arguments[1];
    WorkerLimits limits;
    // Options come in pairs from index 2. A last option without its value gets nullopt and is
    // refused like a malformed number; an option given twice keeps its later value.
    for (std::size_t i = 2; i < arguments.size(); i += 2) {
        auto const value = i + 1 < arguments.size() ? whole(arguments[i + 1]) : std::nullopt;
        if (!value || *value == 0) {
            problem = arguments[i] + " needs a whole number above 0";
            return std::nullopt;
        }
        if (arguments[i] == option_names[0] && *value <= 86'400)
            limits.cpu_seconds = static_cast<int>(*value);
        else if (arguments[i] == option_names[1])
            limits.memory_mib = *value;
        else if (arguments[i] == option_names[2])
            limits.verify.max_frames = *value;
        else if (arguments[i] == option_names[3])
            limits.verify.max_events_per_frame = *value;
        else if (arguments[i] == option_names[4])
            limits.max_bytes = *value;
        else {
            problem = "unknown worker option '" + arguments[i] + "'";
            return std::nullopt;
        }
    }
    return limits;
}

void apply_worker_limits(WorkerLimits const& limits) {
    auto const cpu = static_cast<rlim_t>(limits.cpu_seconds);
    // At the soft limit the kernel sends SIGXCPU, and one second later, at the hard limit,
    // SIGKILL. death() words the two differently.
    rlimit const cpu_limit{cpu, cpu + 1};
    setrlimit(RLIMIT_CPU, &cpu_limit);
#if !defined(__SANITIZE_ADDRESS__)
    // Caps the address space, so a replay that needs too much makes an allocation fail, which
    // run_worker reports as a refusal. AddressSanitizer reserves far more address space than such
    // a cap allows, hence the condition.
    auto const bytes = static_cast<rlim_t>(limits.memory_mib) * 1024 * 1024;
    rlimit const memory_limit{bytes, bytes};
    setrlimit(RLIMIT_AS, &memory_limit);
#endif
}

int run_worker(std::string const& name, WorkerLimits const& limits, std::FILE* in, std::FILE* out) {
    std::string line;
    try {
        std::string text;
        char buffer[65536];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
            text.append(buffer, got);
            // Checked after each block, so an endless input is dropped at most one buffer past the
            // limit.
            if (text.size() > limits.max_bytes)
                throw FatalError("Cannot verify " + name + ": more than " + std::to_string(limits.max_bytes) +
                                 " bytes");
        }
        // Must stay ahead of the std::exception handler, which would otherwise catch bad_alloc,
        // its derived class, and lose this wording.
        line = score_line(play_to_score(Replay::parse(text, name), name, limits.verify));
    } catch (std::bad_alloc const&) {
        line = "refused Cannot verify " + name + ": it needs more memory than a run may have";
    } catch (std::exception const& error) {
        line = std::string("refused ") + error.what();
    }
    // One line, whatever the reason held.
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    std::fputs((line + "\n").c_str(), out);
    std::fflush(out);
    return 0;
}

namespace {

Verdict parse_verdict(std::string const& output) {
    Verdict verdict;
    // Exactly one newline, at the end, is accepted. Output cut off midway or with extra lines
    // fails, which is why run_worker blanks line breaks inside a reason.
    if (output.empty() || output.back() != '\n' || output.find('\n') != output.size() - 1) {
        verdict.reason = "its worker said nothing sensible";
        return verdict;
    }
    std::string const line = output.substr(0, output.size() - 1);
    if (line == "no game lost") {
        verdict.kind = Verdict::Kind::Played;
        return verdict;
    }
    if (line.starts_with("refused ")) {
        verdict.kind = Verdict::Kind::Refused;
        verdict.reason = line.substr(8);
        return verdict;
    }
    int score = 0;
    int wave = 0;
    char rest = 0;
    // The %c catches anything after the wave: "score 1200 wave 7" converts 2 fields and passes,
    // "score 1200 wave 7x" converts 3 and does not.
    if (std::sscanf(line.c_str(), "score %d wave %d%c", &score, &wave, &rest) == 2) {
        verdict.kind = Verdict::Kind::Played;
        verdict.result = GameResult{score, wave};
        return verdict;
    }
    verdict.reason = "its worker said nothing sensible";
    return verdict;
}

// Expects a status that is not a normal exit with 0; the caller has ruled that out.
std::string death(int status) {
    if (WIFSIGNALED(status)) {
        int const signal = WTERMSIG(status);
        if (signal == SIGXCPU)
            return "its worker ran out of CPU time";
        if (signal == SIGKILL)
            return "its worker was killed (CPU time or wall-clock limit)";
        return std::string("its worker died of signal ") + std::to_string(signal) + " (" + strsignal(signal) +
               ")";
    }
    return "its worker ended with status " + std::to_string(WEXITSTATUS(status));
}

struct Pipe {
    int ends[2] = {-1, -1};
    Pipe() {
        // O_CLOEXEC keeps these ends out of workers that other threads start at the same time. A
        // stray copy of a write end would hold back the end of file its reader waits for.
        if (pipe2(ends, O_CLOEXEC) != 0)
            throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    }
    ~Pipe() {
        close_end(0);
        close_end(1);
    }
    Pipe(Pipe const&) = delete;
    Pipe& operator=(Pipe const&) = delete;
    void close_end(int end) {
        if (ends[end] >= 0)
            close(ends[end]);
        // Marks the end as closed, so the destructor cannot close a number the system has since
        // given to another file.
        ends[end] = -1;
    }
};

} // namespace

Verdict verify_in_worker(std::vector<std::string> const& command, std::string const& replay,
                         std::chrono::milliseconds wall_limit) {
    // A worker that dies before reading all its input must not take the board with it.
    static bool const pipes_ignored = [] {
        // Set once for the whole process; a write to a dead worker then fails with EPIPE, which
        // the loop handles.
        signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)pipes_ignored;
    Pipe input;
    Pipe output;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made as 0 and 1 do not inherit close-on-exec, so only these two ends reach the
    // worker.
    posix_spawn_file_actions_adddup2(&actions, input.ends[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output.ends[1], 1);
    std::vector<char*> argv;
    for (auto const& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // argv[0] is used as a path, without a search through PATH, so the command must not be empty.
    // The error comes back as the return value, not in errno.
    int const spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return {Verdict::Kind::Died, std::nullopt,
                "cannot start a worker: " + std::string(std::strerror(spawned))};
    // The board must drop its copies of the worker's ends: while it held the output's write end,
    // read would never report the end.
    input.close_end(0);
    output.close_end(1);

    auto const deadline = std::chrono::steady_clock::now() + wall_limit;
    std::size_t written = 0;
    std::string said;
    bool killed = false;
    // A worker that is slow to read must not block the board in write(), where neither the
    // deadline nor the output would be looked at.
    fcntl(input.ends[1], F_SETFL, O_NONBLOCK);
    while (true) {
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        // Built anew each turn with revents at 0, so a poll cut short by a signal acts on nothing.
        // Once the input is closed, only the output is watched.
        pollfd waits[2] = {{output.ends[0], POLLIN, 0}, {input.ends[1], POLLOUT, 0}};
        nfds_t const count = input.ends[1] >= 0 ? 2 : 1;
        if (poll(waits, count, static_cast<int>(std::min<long>(left.count(), 1000))) < 0 && errno != EINTR)
            break;
        if (count == 2 && (waits[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            // A write may take only part: if 65536 of 100000 bytes go first, the next starts there
            // with 34464 left.
            ssize_t const put = write(input.ends[1], replay.data() + written, replay.size() - written);
            if (put > 0)
                written += static_cast<std::size_t>(put);
            if (put < 0 && errno != EAGAIN && errno != EINTR)
                written = replay.size();
            if (written == replay.size())
                input.close_end(1);
        }
        if (waits[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[4096];
            ssize_t const got = read(output.ends[0], buffer, sizeof buffer);
            // Past 64 KiB the output is still read but dropped, so the worker does not stall on a
            // full pipe and its end is still seen.
            if (got > 0 && said.size() < 65536)
                said.append(buffer, static_cast<std::size_t>(got));
            else if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
                break;
        }
    }
    int status = 0;
    // Collects the worker after a kill too, so that no zombie stays behind.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Comes before the status, which would show only a SIGKILL and not that the deadline caused
    // it.
    if (killed)
        return {Verdict::Kind::Died, std::nullopt, "its worker took longer than its time allows"};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {Verdict::Kind::Died, std::nullopt, death(status)};
    return parse_verdict(said);
}

} // namespace vorlix::board
