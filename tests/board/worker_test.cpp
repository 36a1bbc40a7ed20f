/*
 * Checks the replay worker from three sides: its answers to good and bad replays, its resource
 * limits, and the verdict its caller draws from how a worker ends and what it prints. For the
 * answers, run_worker plays in the test process between two temporary files. The limits are
 * applied in a child process, as they bind the process that sets them. For the verdicts small
 * shell scripts take the worker's place, so that each way of dying or answering can be had at
 * will.
 */
#include "board/worker.h"

#include "support/child_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <vector>

namespace vorlix::board {
namespace {

// A few frames on the start screen: a whole replay without a lost game.
std::string start_screen(int frames, std::string const& events = "") {
    // `events` is glued straight onto frame 0's line, so it has to begin with a space:
    // start_screen(1, " mm 1 1") gives `f 16 mm 1 1` and then `end 1`.
    std::string text = "vorlix-replay 2\nseed 7\n";
    for (int i = 0; i < frames; ++i)
        text += "f 16" + (i == 0 ? events : std::string()) + "\n";
    return text + "end " + std::to_string(frames) + "\n";
}

// The worker's one line for `replay`, played in this process.
std::string worker_line(std::string const& replay, WorkerLimits const& limits) {
    std::FILE* in = tmpfile();
    std::FILE* out = tmpfile();
    std::fwrite(replay.data(), 1, replay.size(), in);
    // Writing left the position at the end of the file; without this the worker would find nothing
    // to read.
    std::rewind(in);
    // A refusal is an answer too, so the status is 0 whether the replay was played or refused.
    EXPECT_EQ(run_worker("run.replay", limits, in, out), 0);
    std::rewind(out);
    std::string line(4096, '\0');
    line.resize(std::fread(line.data(), 1, line.size(), out));
    std::fclose(in);
    std::fclose(out);
    return line;
}

TEST(BoardWorker, refuses_files_past_its_frames_events_and_bytes_before_playing_them) {
    WorkerLimits limits;
    limits.verify.max_frames = 5;
    limits.verify.max_events_per_frame = 2;
    limits.max_bytes = 200;
    struct Case {
        char const* name;
        std::string replay;
        std::string line;
    };
    // The first case sits exactly on two limits, 5 frames and 2 events, which shows that they are
    // inclusive. A replay refused for a limit breaks only that one: the six plain frames, for
    // instance, are 59 bytes, well under 200.
    Case const cases[] = {
        {"within", start_screen(5, " mm 1 1 mm 2 2"), "no game lost\n"},
        {"frames", start_screen(6),
         "refused Cannot verify run.replay: 6 frames, more than the 5 a run may have\n"},
        {"events", start_screen(3, " mm 1 1 mm 2 2 mm 3 3"),
         "refused Cannot verify run.replay: frame 0 has 3 events, more than the 2 a frame may have\n"},
        {"bytes", start_screen(3) + std::string(300, '#'),
         "refused Cannot verify run.replay: more than 200 bytes\n"},
        {"cut", "vorlix-replay 2\nseed 7\nf 16\n",
         "refused Cannot replay run.replay: the file is cut short at line 4 (no end line)\n"},
        {"foreign", "\x89PNG\r\n\x1a\n",
         "refused Cannot replay run.replay: the file is not a Vorlix replay\n"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(worker_line(c.replay, limits), c.line);
    }
}

TEST(BoardWorker, arguments_read_back_as_the_limits_they_were_made_from) {
    WorkerLimits limits;
    // The numbers all differ, so two options swapped on the way would show.
    limits.cpu_seconds = 7;
    limits.memory_mib = 300;
    limits.verify = {.max_frames = 11, .max_events_per_frame = 12};
    limits.max_bytes = 13;
    std::string name;
    std::string problem;
    auto const read = parse_worker_arguments(worker_arguments("r.replay", limits), name, problem);
    ASSERT_TRUE(read) << problem;
    EXPECT_EQ(name, "r.replay");
    EXPECT_EQ(read->cpu_seconds, 7);
    EXPECT_EQ(read->memory_mib, 300u);
    EXPECT_EQ(read->verify.max_frames, 11u);
    EXPECT_EQ(read->verify.max_events_per_frame, 12u);
    EXPECT_EQ(read->max_bytes, 13u);
    EXPECT_FALSE(parse_worker_arguments({"--worker", "r", "--max-frames", "x"}, name, problem));
    EXPECT_EQ(problem, "--max-frames needs a whole number above 0");
    EXPECT_FALSE(parse_worker_arguments({"--worker", "r", "--nice", "1"}, name, problem));
    EXPECT_EQ(problem, "unknown worker option '--nice'");
}

TEST(BoardWorker, its_cpu_time_limit_stops_a_worker_that_never_ends) {
    auto const end = testing::run_in_child([] {
        WorkerLimits limits;
        limits.cpu_seconds = 1;
        apply_worker_limits(limits);
        // Volatile makes each step an effect the compiler must keep, so the loop really burns CPU
        // time.
        volatile unsigned spin = 0;
        while (true)
            spin = spin + 1u;
        return std::string("never");
    });
    // A soft CPU limit sends SIGXCPU and a hard one SIGKILL, so either signal means that the limit
    // did its work.
    EXPECT_TRUE(end.signal == SIGXCPU || end.signal == SIGKILL) << end.signal;
    EXPECT_EQ(end.output, "");
}

TEST(BoardWorker, its_memory_limit_refuses_what_a_run_may_not_take) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory is larger than any limit on the address space";
#else
    auto const end = testing::run_in_child([] {
        WorkerLimits limits;
        limits.memory_mib = 256;
        apply_worker_limits(limits);
        try {
            // 512 MiB is twice the limit of 256 MiB, so the allocation itself must fail, before
            // any element is written.
            std::vector<char> huge(512u * 1024 * 1024, 1);
            return std::string("took ") + std::to_string(huge.size());
        } catch (std::bad_alloc const&) {
            return std::string("refused");
        }
    });
    EXPECT_EQ(end.output, "refused");
#endif
}

TEST(BoardWorker, a_worker_that_dies_or_talks_nonsense_is_told_apart_from_a_refusal) {
    struct Case {
        char const* script;
        Verdict::Kind kind;
        std::string reason;
    };
    // `$$` is the shell's own process id, so the signal hits the worker itself. `score 12` without
    // a wave is no answer, and a refusal's reason is what follows the word `refused`.
    Case const cases[] = {
        {"kill -KILL $$", Verdict::Kind::Died, "its worker was killed (CPU time or wall-clock limit)"},
        {"kill -SEGV $$", Verdict::Kind::Died, "its worker died of signal 11 (Segmentation fault)"},
        {"exit 3", Verdict::Kind::Died, "its worker ended with status 3"},
        {"echo score 12", Verdict::Kind::Died, "its worker said nothing sensible"},
        {"cat >/dev/null; echo refused Cannot replay x: cut", Verdict::Kind::Refused, "Cannot replay x: cut"},
        {"cat >/dev/null; echo score 12 wave 3", Verdict::Kind::Played, ""},
    };
    std::string const big(1 << 20, 'x');
    for (auto const& c : cases) {
        SCOPED_TRACE(c.script);
        Verdict const verdict = verify_in_worker({"/bin/sh", "-c", c.script}, big, std::chrono::seconds(60));
        EXPECT_EQ(verdict.kind, c.kind);
        EXPECT_EQ(verdict.reason, c.reason);
    }
    // One that never answers is killed at its time.
    Verdict const stuck =
        verify_in_worker({"/bin/sh", "-c", "exec sleep 60"}, big, std::chrono::milliseconds(300));
    // `exec` puts sleep in the shell's place, so killing the worker ends the sleep too instead of
    // leaving it behind.
    EXPECT_EQ(stuck.kind, Verdict::Kind::Died);
    EXPECT_EQ(stuck.reason, "its worker took longer than its time allows");
    Verdict const played = verify_in_worker({"/bin/sh", "-c", "cat >/dev/null; echo score 12 wave 3"}, big,
                                            std::chrono::seconds(10));
    EXPECT_EQ(played.result, (GameResult{12, 3}));
}

} // namespace
} // namespace vorlix::board
