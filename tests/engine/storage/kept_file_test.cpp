/*
 * Checks how a kept file is loaded, set aside, mended, saved and reported on, and what becomes of
 * the temporary files its saves leave. The tests share one tiny format, one set of message words
 * and a 16-byte limit, so the expected lines can be spelled out in full. A typical test puts a
 * file in a temporary folder, loads it through the format's verdict, saves over it, and then
 * compares the result, the text on disk and the lines on the error stream. Situations that need a
 * read-only folder, a killed writer or a slow one are played out in a child process.
 */
#include "engine/storage/kept_file.h"

#include "engine/core/contract.h"
#include "engine/storage/whole_file.h"
#include "support/child_process.h"
#include "support/error_stream.h"
#include "support/temporary_folder.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <regex>
#include <thread>
#include <unistd.h>

namespace vorlix::storage {
namespace {

namespace fs = std::filesystem;
using testing::ChildEnd;
using testing::ErrorStream;
using testing::read_text;
using testing::run_in_child;
using testing::TemporaryFolder;
using testing::write_text;

using Lines = std::vector<std::string>;
using Names = std::vector<std::string>;
using Kind = KeptFile::Verdict::Kind;
using Found = KeptFile::Found;

KeptFileWords const words{.contents = "notes",
                          .kind = "a notes file",
                          .afresh = "starting anew",
                          .mended = "keeping the rest",
                          .unreadable = "leaving it unread",
                          .stuck = "leaving it stuck"};

// A format of one word a line: "ok" is understood, "later" is left alone, anything else
// is broken.
KeptFile::Verdict understand(std::string const& text) {
    // A default verdict means the text was understood in full, which load reports as
    // Found::understood.
    if (text == "ok\n")
        return {};
    if (text == "later\n")
        return {Kind::left_alone, "notes from later; leaving them"};
    // The third value is the part that could be understood. With it, load writes "ok\n" in the
    // file's place and answers Found::mended; without it, as in the verdict below, nothing takes
    // the place of the broken file and the answer is Found::set_aside.
    if (text == "ok\nwhat\n")
        return {Kind::broken, "line 2 is not ok", "ok\n"};
    return {Kind::broken, "line 1 is not ok"};
}

// The file goes on writing its lines to the stream it is given here, during later loads and saves
// too, so err must outlive it. Callers declare err first, which makes it the last of the two to be
// destroyed.
KeptFile notes_file(fs::path const& path, ErrorStream const& err,
                    KeptFile::Sharing sharing = KeptFile::Sharing::last_save_wins) {
    return KeptFile(path, 16, sharing, words, err.file());
}

// A line with the stamp of the name a broken file was set aside under in its place.
std::string stamped(std::string line) {
    // The stamp depends on the moment of the test, so it can't be compared as it is. The optional
    // last group takes in the number added when a name is already in use: both
    // ".broken-20261215-130501" and ".broken-20261215-130501-2" become ".broken-STAMP".
    return std::regex_replace(line, std::regex(R"(\.broken-[0-9]{8}-[0-9]{6}(-[0-9]+)?)"), ".broken-STAMP");
}

TEST(KeptFileTest, each_end_of_a_load_is_one_line_in_the_owners_words_and_decides_the_save) {
    TemporaryFolder const root;
    fs::path const path = root / "notes.txt";
    std::string const p = path.string();
    struct Case {
        char const* name;
        // Builds the state of the path before the load; it runs in a folder that has just been
        // emptied.
        std::function<void()> make;
        Found found;
        Lines lines;
        // What the file holds after a save of "new\n".
        std::string after_save;
    };
    // The cases cover what load can find. After missing, understood, set aside and mended files a
    // save goes through; after a file that was left alone it is refused, so that content nobody
    // could read or understand is not lost.
    Case const cases[] = {
        {"missing", [] {}, Found::missing, {}, "new\n"},
        {"understood", [&] { write_text(path, "ok\n"); }, Found::understood, {}, "new\n"},
        {"broken",
         [&] { write_text(path, "what\n"); },
         Found::set_aside,
         {"vorlix: " + p + " is not a notes file (line 1 is not ok); kept aside as " + p +
          ".broken-STAMP; starting anew"},
         "new\n"},
        {"broken, what could be understood written in its place",
         [&] { write_text(path, "ok\nwhat\n"); },
         Found::mended,
         {"vorlix: " + p + " is not a notes file (line 2 is not ok); kept aside as " + p +
          ".broken-STAMP; keeping the rest"},
         "new\n"},
        {"too large",
         [&] { write_text(path, std::string(17, 'x')); },
         Found::set_aside,
         {"vorlix: " + p + " is not a notes file (it is larger than 16 bytes); kept aside as " + p +
          ".broken-STAMP; starting anew"},
         "new\n"},
        {"left alone by the format",
         [&] { write_text(path, "later\n"); },
         Found::left_alone,
         {"vorlix: notes from later; leaving them"},
         "later\n"},
        {"unreadable",
         [&] {
             // A folder in the file's place can be opened but not read as a file. The entry inside
             // it lets the check after the save see that the folder is still there with its
             // content.
             fs::create_directory(path);
             write_text(path / "inside", "");
         },
         Found::left_alone,
         {"vorlix: cannot read notes from " + p + ": Is a directory; leaving it unread"},
         ""},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Files set aside by the case before would otherwise still be in the folder.
        fs::remove_all(root.path());
        fs::create_directory(root.path());
        c.make();
        ErrorStream err;
        KeptFile file = notes_file(path, err);
        EXPECT_EQ(file.load(understand), c.found);
        Lines lines = err.lines();
        for (auto& line : lines)
            line = stamped(line);
        EXPECT_EQ(lines, c.lines);
        // Mending must have happened on disk by the time load returns, before any save: the path
        // holds the good part and the set-aside file holds the whole broken text.
        if (c.found == Found::mended) {
            EXPECT_EQ(read_text(path), "ok\n");
            ASSERT_TRUE(file.set_aside_as());
            EXPECT_EQ(read_text(*file.set_aside_as()), "ok\nwhat\n");
        }
        // The expected text also tells whether the save should succeed: "new\n" stands for a save
        // that went through, while "later\n" and "" stand for a refusal.
        EXPECT_EQ(file.save("new\n"), c.after_save == "new\n");
        // In the unreadable case the path is a folder, so the file inside it is compared instead.
        if (fs::is_regular_file(path))
            EXPECT_EQ(read_text(path), c.after_save);
        else
            EXPECT_EQ(read_text(path / "inside"), c.after_save);
        // A refused save tells nothing more: the load's line said why.
        EXPECT_EQ(err.lines().size(), c.lines.size());
    }
}

// With the folder read-only, the rename that sets the file aside fails. Load must then answer
// left_alone and the save must be refused, as the broken text exists nowhere else. The file is
// written first, while the folder still takes writes.
TEST(KeptFileTest, a_broken_file_that_cannot_be_set_aside_is_never_written_over) {
    TemporaryFolder const root;
    fs::path const path = root / "notes.txt";
    write_text(path, "what\n");
    ChildEnd const end = run_in_child([&] {
        if (auto refused = testing::make_read_only(root.path()))
            return "skip: " + *refused;
        ErrorStream err;
        KeptFile file = notes_file(path, err);
        Found const found = file.load(understand);
        bool const saved = file.save("new\n");
        // Everything to be checked goes back to the parent as one text, because an expectation
        // that fails inside a child process doesn't count as a failure of this test.
        return std::string(found == Found::left_alone ? "left alone" : "not left alone") +
               (saved ? ", saved\n" : ", not saved\n") + err.text();
    });
    if (end.output.starts_with("skip: "))
        GTEST_SKIP() << end.output;
    EXPECT_EQ(stamped(end.output), "left alone, not saved\nvorlix: " + path.string() +
                                       " is not a notes file (line 1 is not ok); cannot set it aside (cannot "
                                       "rename it to " +
                                       path.string() +
                                       ".broken-STAMP: Read-only file system); leaving it stuck\n");
}

TEST(KeptFileTest, a_line_is_told_once_a_run) {
    TemporaryFolder const root;
    write_text(root / "plain", "");
    ErrorStream err;
    // "plain" is a file, so nothing can exist below it: the load finds the file missing and prints
    // no line, while each save fails because the folder can't be made. The two saves fail for the
    // same reason and so give one line between them, and the repeated report gives one more.
    KeptFile file = notes_file(root / "plain/notes.txt", err);
    EXPECT_EQ(file.load(understand), Found::missing);
    EXPECT_FALSE(file.save("one\n"));
    EXPECT_FALSE(file.save("two\n"));
    file.report("something else");
    file.report("something else");
    EXPECT_EQ(err.lines(), (Lines{"vorlix: cannot save notes to " + (root / "plain/notes.txt").string() +
                                      ": cannot create " + (root / "plain").string() +
                                      ": Not a directory; keeping them for this run only",
                                  "vorlix: something else"}));
}

TEST(KeptFileTest, a_locked_file_is_saved_only_under_its_lock) {
    TemporaryFolder const root;
    ErrorStream err;
    KeptFile file = notes_file(root / "notes.txt", err, KeptFile::Sharing::locked);
    EXPECT_EQ(file.load(understand), Found::missing);
    // Saving a locked file without the lock breaks the contract and throws, instead of returning
    // false like a refused save. Loading needs no lock.
    EXPECT_THROW(file.save("new\n"), ContractViolation);
    {
        // The lock lasts as long as this object, so the save after the block is outside it again.
        KeptFile::Lock const lock(file);
        ASSERT_TRUE(lock.held()) << lock.failure();
        EXPECT_TRUE(file.save("new\n"));
    }
    EXPECT_THROW(file.save("newer\n"), ContractViolation);
    // The text is still that of the save under the lock, so the throwing save wrote nothing. The
    // lock's own file stays in the folder after the release.
    EXPECT_EQ(read_text(root / "notes.txt"), "new\n");
    EXPECT_EQ(root.names(), (Names{"notes.txt", "notes.txt.lock"}));
    EXPECT_EQ(err.text(), "");
}

std::string const sharings[] = {"last save wins", "locked"};
KeptFile::Sharing sharing_named(std::string const& name) {
    return name == "locked" ? KeptFile::Sharing::locked : KeptFile::Sharing::last_save_wins;
}

// A save made by a child process: under the lock for a locked file.
std::string save_in_child(KeptFile::Sharing sharing, fs::path const& path, std::string const& text) {
    ErrorStream err;
    KeptFile file(path, 16, sharing, words, err.file());
    // For a locked file the load and the save must fall under one hold of the lock, so it is taken
    // before the load and kept until the return.
    KeptFile::Lock const lock(file);
    file.load(understand);
    bool const saved = file.save(text);
    return (saved ? "saved\n" : "not saved\n") + err.text();
}

TEST(KeptFileTest, a_temporary_file_left_by_a_killed_writer_is_removed_when_the_file_is_next_opened) {
    for (auto const& name : sharings) {
        SCOPED_TRACE(name);
        TemporaryFolder const root;
        fs::path const path = root / "notes.txt";
        write_text(path, "ok\n");

        ChildEnd const end = run_in_child([&] {
            // The hook runs once the temporary file is written but before it is renamed. SIGKILL
            // can't be caught, so the child has no chance to clean up.
            set_before_replace_hook_for_testing([] { std::raise(SIGKILL); });
            return save_in_child(sharing_named(name), path, "killed\n");
        });
        EXPECT_EQ(end.signal, SIGKILL) << end.output;
        ASSERT_EQ(temporary_files(path).size(), 1u);

        ErrorStream err;
        KeptFile file = notes_file(path, err, sharing_named(name));
        // Nothing has been loaded yet, so it is the making of the KeptFile that removes the dead
        // writer's file. The text "ok\n" from before the killed save is still in place.
        EXPECT_EQ(temporary_files(path).size(), 0u);
        EXPECT_EQ(file.load(understand), Found::understood);
        EXPECT_EQ(err.text(), "");
    }
}

// Set by the writer below while its temporary file waits to be renamed.
char const* s_writing_marker = nullptr;

TEST(KeptFileTest, a_temporary_file_of_a_write_still_going_on_is_left_to_its_writer) {
    for (auto const& name : sharings) {
        SCOPED_TRACE(name);
        TemporaryFolder const root;
        fs::path const path = root / "notes.txt";
        std::string const marker = (root / "writing").string();
        // The hook has no captures and reads this pointer instead. It must be set before the child
        // starts, and it points into this round's marker string, so it is stale once the round
        // ends.
        s_writing_marker = marker.c_str();

        testing::ChildProcess writer([&] {
            // The writer lingers between its flush and its rename while the file is opened.
            set_before_replace_hook_for_testing([] {
                write_text(s_writing_marker, "");
                ::usleep(300'000);
            });
            return save_in_child(sharing_named(name), path, "ok\n");
        });
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The marker appears when the child has reached its hook. The deadline keeps a child that
        // never gets there from hanging the test.
        while (!fs::exists(marker) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(fs::exists(marker));
        ASSERT_EQ(temporary_files(path).size(), 1u);

        ErrorStream err;
        // Opened while the writer is still in its 300 ms pause. If this removed the temporary
        // file, the writer's rename would have nothing to move and its save would fail.
        KeptFile file = notes_file(path, err, sharing_named(name));
        EXPECT_EQ(writer.wait().output, "saved\n");
        EXPECT_EQ(read_text(path), "ok\n");
        EXPECT_EQ(temporary_files(path).size(), 0u);
        EXPECT_EQ(file.load(understand), Found::understood);
        EXPECT_EQ(err.text(), "");
    }
}

} // namespace
} // namespace vorlix::storage
