/*
 * Checks the replay text format from both sides: what Replay writes and parses, what ReplayWriter
 * puts in a file while a run goes on, and how damaged input is refused. One sample replay feeds
 * the round trips, the writer tests and the mutations, so a change to it also changes the expected
 * text, line numbers and cut positions below. Failures are compared by message, which makes the
 * wording of the errors part of what is tested.
 */
#include "engine/platform/replay/replay.h"

#include "engine/core/contract.h"
#include "engine/core/random.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace vorlix {
namespace {

namespace fs = std::filesystem;

// Gathers the format's edge values: the largest 64-bit seed, a frame without events, one with
// several, a frame of 0 ms, a negative coordinate and a press of no button. The tests rely on its
// four frames and on the last one reading "f 0 md 0 0 0".
Replay sample() {
    Replay replay;
    replay.seed = 18'446'744'073'709'551'615ULL;
    replay.frames = {
        {451, {Event::mouse_motion(640, 360)}},
        {16, {}},
        {17,
         {Event::mouse_press(MouseButton::Left, 640, 360), Event::key_press(SDLK_SPACE),
          Event::key_release(SDLK_ESCAPE), Event::mouse_release(MouseButton::Right, -3, 800)}},
        {0, {Event::mouse_press(MouseButton::None, 0, 0)}},
    };
    return replay;
}

// The message a parse fails with, or "" when it reads.
std::string parse_failure(std::string const& text) {
    // Only FatalError is turned into a message. Another exception type would escape and fail the
    // calling test, so the helper also checks how the parser reports trouble.
    try {
        Replay::parse(text, "game.replay");
    } catch (FatalError const& error) {
        return error.what();
    }
    return "";
}

// Reserves a path without creating anything there, so a test may use it as a missing file, a
// directory or a file to write. The process id keeps parallel test processes apart, and the
// counter keeps paths within one process apart. Whatever exists there at the end is removed,
// folders included.
class TemporaryFile {
public:
    TemporaryFile()
        : m_path(fs::temp_directory_path() /
                 ("vorlix-replay-" + std::to_string(::getpid()) + "-" + std::to_string(s_count++))) {}
    ~TemporaryFile() {
        // With an error code remove_all reports failure instead of throwing, which would end the
        // program from a destructor.
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    fs::path const& path() const { return m_path; }
    std::string read() const {
        // Opens the file afresh on each call, so while a writer is still open it sees only what
        // has already reached the file. A file that cannot be opened reads as empty text.
        std::ifstream in(m_path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    static inline int s_count = 0;
    fs::path m_path;
};

TEST(ReplayTest, text_reads_back_as_the_same_replay) {
    Replay const replay = sample();
    std::string const text = replay.to_text();
    // Spelled out in full, because a round trip alone would also pass if writer and reader changed
    // together. Left, Right and None are written as 1, 3 and 0, keys as their SDL codes (Space 32,
    // Escape 27), and the end line carries the number of frames.
    EXPECT_EQ(text, "vorlix-replay 3\n"
                    "seed 18446744073709551615\n"
                    "f 451 mm 640 360\n"
                    "f 16\n"
                    "f 17 md 1 640 360 kd 32 ku 27 mu 3 -3 800\n"
                    "f 0 md 0 0 0\n"
                    "end 4\n");
    Replay const read = Replay::parse(text, "game.replay");
    EXPECT_EQ(read.seed, replay.seed);
    EXPECT_EQ(read.frames, replay.frames);
    EXPECT_TRUE(read.taps_count());
}

// Files recorded before taps counted still read, keep their version when written back,
// and say they are to be played without taps.
TEST(ReplayTest, every_version_reads_and_keeps_its_own) {
    struct Case {
        int version;
        bool taps_count;
    };
    for (Case const test : {Case{1, false}, Case{2, true}, Case{3, true}}) {
        SCOPED_TRACE(test.version);
        std::string const text = "vorlix-replay " + std::to_string(test.version) +
                                 "\nseed 7\nf 16 md 1 600 500 mu 1 600 500\nend 1\n";
        Replay const read = Replay::parse(text, "game.replay");
        EXPECT_EQ(read.file_version, test.version);
        EXPECT_EQ(read.taps_count(), test.taps_count);
        EXPECT_EQ(read.frames.at(0).events.size(), 2u);
        EXPECT_FALSE(read.game_start);
        // The version read is the one written: upgrading a version 1 file on the way out would
        // turn its taps on.
        EXPECT_EQ(read.to_text(), text);
    }
}

// A kept game is the run's frames so far, closed whole, with the frame its game starts at.
TEST(ReplayTest, a_file_keeping_one_game_of_a_run_reads_its_start_and_writes_it_back) {
    TemporaryFile file;
    Replay const replay = sample();
    ReplayWriter writer(file.path(), replay.seed);
    for (auto const& frame : replay.frames)
        writer.frame(frame.milliseconds, frame.events);
    // The writer is still open, so the file holds the header and four frames but no end line. The
    // closing text is added to this copy only, giving "game 2" and "end 4" while the run's own
    // file stays open for more frames.
    std::string const kept = file.read() + Replay::closing_text(4, 2);
    EXPECT_TRUE(kept.ends_with("f 0 md 0 0 0\ngame 2\nend 4\n")) << kept;
    Replay const read = Replay::parse(kept, "kept.replay");
    EXPECT_EQ(read.game_start, std::optional<std::uint32_t>(2));
    EXPECT_EQ(read.frames, replay.frames);
    EXPECT_EQ(read.to_text(), kept);
    // The run goes on, and its file closes as a whole run.
    writer.frame(16, {});
    writer.finish();
    // The run's file never received the game line, so it reads back without a start.
    EXPECT_FALSE(Replay::read(file.path()).game_start);
}

TEST(ReplayTest, the_writer_writes_what_the_reader_reads_and_leaves_out_what_changes_nothing) {
    TemporaryFile file;
    Replay const replay = sample();
    {
        ReplayWriter writer(file.path(), replay.seed);
        for (auto const& frame : replay.frames) {
            auto events = frame.events;
            // A default event is the one that changes nothing: the file must match the sample's
            // text, which has no trace of it.
            events.push_back(Event{});
            writer.frame(frame.milliseconds, events);
        }
        // Every frame is in the file as soon as it is written; only the end line waits.
        EXPECT_EQ(file.read() + "end 4\n", replay.to_text());
        writer.finish();
        // Finishing twice must not add a second end line, since text after the end line is
        // refused.
        writer.finish();
    }
    EXPECT_EQ(file.read(), replay.to_text());
    Replay const read = Replay::read(file.path());
    EXPECT_EQ(read.frames, replay.frames);
}

TEST(ReplayTest, bad_files_are_refused_with_the_file_and_the_problem) {
    std::string const good = sample().to_text();
    struct Case {
        char const* name;
        std::string text;
        char const* message;
    };
    Case const cases[] = {
        {"empty", "", "Cannot replay game.replay: the file is empty"},
        {"another kind of file", "\x89PNG\r\n", "Cannot replay game.replay: the file is not a Vorlix replay"},
        {"a later version", "vorlix-replay 4\nseed 1\nend 0\n",
         "Cannot replay game.replay: the file has version 4; this game reads versions 1 to 3"},
        {"version 0", "vorlix-replay 0\nseed 1\nend 0\n",
         "Cannot replay game.replay: the file has version 0; this game reads versions 1 to 3"},
        {"a game's start before version 3", "vorlix-replay 2\nseed 1\nf 16\ngame 0\nend 1\n",
         "Cannot replay game.replay: the file line 4 is neither a frame nor the end"},
        {"a game starting beyond the frames", "vorlix-replay 3\nseed 1\nf 16\ngame 1\nend 1\n",
         "Cannot replay game.replay: the file line 4 keeps a game starting at frame 1, beyond the 1 frames "
         "before it"},
        {"a frame after the game's start", "vorlix-replay 3\nseed 1\nf 16\ngame 0\nf 16\nend 2\n",
         "Cannot replay game.replay: the file line 5 follows the game's start; only the end line may"},
        {"two games' starts", "vorlix-replay 3\nseed 1\nf 16\ngame 0\ngame 0\nend 1\n",
         "Cannot replay game.replay: the file line 5 follows the game's start; only the end line may"},
        {"a game's start cut", "vorlix-replay 3\nseed 1\nf 16\ngame 0\n",
         "Cannot replay game.replay: the file is cut short at line 5 (no end line)"},
        {"cut before the end line", good.substr(0, good.rfind("end")),
         "Cannot replay game.replay: the file is cut short at line 7 (no end line)"},
        {"cut inside a line", good.substr(0, 40),
         "Cannot replay game.replay: the file is cut short at line 2 (no end line)"},
        {"wrong frame count", "vorlix-replay 1\nseed 1\nf 16\nend 2\n",
         "Cannot replay game.replay: the file line 4 counts 2 frames, but the file holds 1"},
        {"an unknown event", "vorlix-replay 1\nseed 1\nf 16 zz 1\nend 1\n",
         "Cannot replay game.replay: the file line 3 has an unknown event \"zz\""},
        {"a key without its code", "vorlix-replay 1\nseed 1\nf 16 kd\nend 1\n",
         "Cannot replay game.replay: the file line 3 ends too early"},
        {"a mouse button out of range", "vorlix-replay 1\nseed 1\nf 16 md 9 1 1\nend 1\n",
         "Cannot replay game.replay: the file line 3 has a mouse button out of range (9)"},
        {"a negative frame time", "vorlix-replay 1\nseed 1\nf -16\nend 1\n",
         "Cannot replay game.replay: the file line 3 has a bad frame time \"-16\""},
        {"an absurd frame time", "vorlix-replay 1\nseed 1\nf 99999999\nend 1\n",
         "Cannot replay game.replay: the file line 3 has a frame time out of range (99999999)"},
        {"a seed too large", "vorlix-replay 1\nseed 18446744073709551616\nend 0\n",
         "Cannot replay game.replay: the file line 2 has a bad seed \"18446744073709551616\""},
        {"no seed", "vorlix-replay 1\nf 16\nend 1\n",
         "Cannot replay game.replay: the file line 2 should give the seed"},
        {"two spaces", "vorlix-replay 1\nseed 1\nf 16  kd 32\nend 1\n",
         "Cannot replay game.replay: the file line 3 has an empty field"},
        {"Windows line ends", "vorlix-replay 1\r\nseed 1\r\nend 0\r\n",
         "Cannot replay game.replay: the file line 1 has a bad version \"1\\r\""},
        {"something after the end", good + "f 16\n",
         "Cannot replay game.replay: the file goes on after its end line"},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(parse_failure(test.text), test.message);
    }
}

TEST(ReplayTest, unreadable_files_name_the_file_and_the_reason) {
    TemporaryFile missing;
    try {
        Replay::read(missing.path());
        FAIL() << "a missing file was read";
    } catch (FatalError const& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot replay " + missing.path().string() + ": No such file or directory");
    }
    TemporaryFile directory;
    // The path exists this time but is no file, so the reader must give its own reason rather than
    // the system's message for a missing one.
    fs::create_directory(directory.path());
    try {
        Replay::read(directory.path());
        FAIL() << "a directory was read";
    } catch (FatalError const& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot replay " + directory.path().string() + ": it is a directory");
    }
    TemporaryFile nowhere;
    try {
        // The constructor itself must fail, so that a recording that cannot be kept is reported
        // before the first frame.
        ReplayWriter writer(nowhere.path() / "no" / "such" / "folder", 1);
        FAIL() << "a replay was recorded into a missing folder";
    } catch (FatalError const& error) {
        // Finding the text at position 0 means the message starts with it; the rest of the path
        // and the reason after it are left open.
        EXPECT_EQ(std::string(error.what()).rfind("Cannot record to " + nowhere.path().string(), 0), 0u)
            << error.what();
    }
}

// Every prefix of a good file, and a few thousand random mutations of it, either read
// (only the whole file) or fail with the one clean message: never a crash or a hang.
TEST(ReplayTest, cut_and_mangled_files_fail_cleanly) {
    std::string const good = sample().to_text();
    // Stops one short of the whole text, so the longest cut lacks only the last line break and
    // must still be refused.
    for (std::size_t length = 0; length < good.size(); ++length) {
        std::string const message = parse_failure(good.substr(0, length));
        EXPECT_EQ(message.rfind("Cannot replay game.replay: the file ", 0), 0u)
            << "cut at " << length << ": " << message;
    }
    // A fixed seed gives the same mutations on every run, so a failure can be repeated.
    SystemRandom random(20261215);
    std::string const alphabet = "0123456789 -\nfendmkdumx\r\t\x00\xff";
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = good;
        int const changes = random.randint(1, 4);
        for (int i = 0; i < changes; ++i) {
            // The size is read again for each change because insertions and erasures move it. At
            // most four characters can go, so the text never becomes empty and the range stays
            // valid.
            auto const at = static_cast<std::size_t>(random.randint(0, static_cast<int>(text.size()) - 1));
            char const c =
                alphabet[static_cast<std::size_t>(random.randint(0, static_cast<int>(alphabet.size()) - 1))];
            switch (random.randint(0, 2)) {
            case 0:
                text[at] = c;
                break;
            case 1:
                text.insert(at, 1, c);
                break;
            default:
                text.erase(at, 1);
                break;
            }
        }
        std::string const message = parse_failure(text);
        if (message.empty()) {
            ++accepted;
            // What reads writes back to a text that reads the same.
            Replay const read = Replay::parse(text, "game.replay");
            // Compared with the mangled text's own frames, not the sample's: a changed digit, such
            // as 640 becoming 641, is still a good file with other contents.
            EXPECT_EQ(Replay::parse(read.to_text(), "again").frames, read.frames);
        } else {
            EXPECT_EQ(message.rfind("Cannot replay game.replay: the file ", 0), 0u) << message;
            // Messages quote fields from the file, so a mangled one must not break the message
            // over several lines.
            EXPECT_EQ(message.find('\n'), std::string::npos) << "one line: " << message;
        }
    }
    // Guards against a parser that accepts everything, which would pass the checks inside the
    // loop.
    EXPECT_LT(accepted, 3000);
    // Random bytes from scratch.
    for (int round = 0; round < 500; ++round) {
        // Lengths run from 0 to 200, so empty text can occur here too.
        std::string text(static_cast<std::size_t>(random.randint(0, 200)), '\0');
        for (auto& c : text)
            c = static_cast<char>(random.randint(0, 255));
        EXPECT_NE(parse_failure(text), "");
    }
}

} // namespace
} // namespace vorlix
