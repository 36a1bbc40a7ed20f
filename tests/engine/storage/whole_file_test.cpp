/*
 * Checks replacing a file as a whole, reading it under a size limit, and finding the temporary
 * files of unfinished writes. A replacement is written to a temporary file beside the target and
 * then renamed over it, so a reader finds the old text or the new one. The tests stop that path at
 * its weak spots, with a writer killed before the rename and with faults of the disk or folder,
 * and check the old text and the names left in the folder. Killing and faults happen in child
 * processes.
 */
#include "engine/storage/whole_file.h"

#include "support/child_process.h"
#include "support/temporary_folder.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <utility>

namespace vorlix::storage {
namespace {

namespace fs = std::filesystem;
using testing::ChildEnd;
using testing::read_text;
using testing::run_in_child;
using testing::TemporaryFolder;
using testing::write_text;

using Names = std::vector<std::string>;

TEST(WholeFileTest, a_replaced_file_holds_the_new_text_and_nothing_is_left_beside_it) {
    TemporaryFolder const root;
    // Neither folder exists yet, so the first write must make them.
    fs::path const path = root / "deep/er/a.txt";
    // The texts go from short to empty to large, so a leftover of the earlier text would show. The
    // last one needs its length of 8 spelled out, as the string would otherwise end at the zero
    // byte after "nul".
    std::string const texts[] = {"first\n", "", std::string(100'000, 'x'), std::string("nul\0byte", 8)};
    for (auto const& text : texts) {
        SCOPED_TRACE(text.size());
        EXPECT_EQ(replace_whole_file(path, text), std::nullopt);
        FileText const read = read_whole_file(path, 1'000'000);
        EXPECT_EQ(read.state, FileText::State::read);
        EXPECT_EQ(read.text, text);
        EXPECT_EQ(TemporaryFolder::names_in(root / "deep/er"), Names{"a.txt"});
    }
}

TEST(WholeFileTest, reading_tells_missing_too_large_and_unreadable_files_apart) {
    TemporaryFolder const root;
    write_text(root / "ten", "0123456789");
    fs::create_directory(root / "folder");
    struct Case {
        char const* name;
        std::size_t limit;
        FileText::State state;
        std::string text;
        std::string failure;
    };
    // The limit is inclusive: ten bytes pass under a limit of 10 and are too large under 9, in
    // which case no part of the text is returned. A missing file has a state of its own and gives
    // no failure text.
    Case const cases[] = {
        {"missing", 10, FileText::State::missing, "", ""},
        {"ten", 10, FileText::State::read, "0123456789", ""},
        {"ten", 9, FileText::State::too_large, "", ""},
        {"folder", 10, FileText::State::failed, "", "Is a directory"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.limit));
        FileText const read = read_whole_file(root / c.name, c.limit);
        EXPECT_EQ(read.state, c.state);
        EXPECT_EQ(read.text, c.text);
        EXPECT_EQ(read.failure, c.failure);
    }
}

TEST(WholeFileTest, a_writer_killed_before_the_rename_leaves_the_old_file_whole) {
    TemporaryFolder const root;
    fs::path const path = root / "a.txt";
    write_text(path, "old and whole\n");

    ChildEnd const end = run_in_child([&] {
        set_before_replace_hook_for_testing([] { std::raise(SIGKILL); });
        replace_whole_file(path, "new\n");
        return std::string("not killed");
    });
    EXPECT_EQ(end.signal, SIGKILL) << end.output;
    EXPECT_EQ(read_text(path), "old and whole\n");

    // The killed writer's text was whole on disk; only its name never became the file's.
    Names const names = root.names();
    // The temporary file and a.txt. The temporary name starts with a dot, which sorts before "a",
    // so it is the first.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(names[0].starts_with(".a.txt.tmp-")) << names[0];
    EXPECT_EQ(read_text(root / names[0]), "new\n");

    // The file left by the killed writer must not stand in the way of the next write.
    EXPECT_EQ(replace_whole_file(path, "newer\n"), std::nullopt);
    EXPECT_EQ(read_text(path), "newer\n");
}

TEST(WholeFileTest, temporary_files_are_the_writes_own_names_with_their_writers) {
    TemporaryFolder const root;
    fs::path const path = root / "a.txt";
    // Only the first two names fit: a dot, the file's name, ".tmp-", the writer's number and a
    // second number. The rest each break one rule: a part missing or left over, a letter, zero or
    // a sign in the writer's number, no leading dot, another file's name, or a number too large
    // for an int.
    for (char const* name : {".a.txt.tmp-123-4", ".a.txt.tmp-77-0", ".a.txt.tmp-123", ".a.txt.tmp-x-1",
                             ".a.txt.tmp-0-1", ".a.txt.tmp--5-1", ".a.txt.tmp-+5-1", ".a.txt.tmp-5-1-2",
                             "a.txt.tmp-5-1", ".b.txt.tmp-5-1", ".a.txt.tmp-99999999999-1", "a.txt"})
        write_text(root / name, "");
    std::vector<std::pair<std::string, int>> found;
    for (auto const& file : temporary_files(path))
        found.emplace_back(file.path.filename().string(), file.writer);
    // A folder is listed in no fixed order, so the result is sorted before it is compared.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found,
              (std::vector<std::pair<std::string, int>>{{".a.txt.tmp-123-4", 123}, {".a.txt.tmp-77-0", 77}}));
    // A missing folder gives an empty list, not an error.
    EXPECT_EQ(temporary_files(root / "missing/a.txt").size(), 0u);
}

// What a failed write leaves: its reason, the old file's text and the folder's names.
std::string failed_write(fs::path const& folder) {
    // The 4096 bytes are more than the 1024-byte limit of the file size case, so that write must
    // fail part of the way.
    auto const failure = replace_whole_file(folder / "a.txt", std::string(4096, 'n'));
    std::string names;
    for (auto const& name : TemporaryFolder::names_in(folder))
        names += name + " ";
    return failure.value_or("written") + " | " + read_text(folder / "a.txt") + " | " + names;
}

TEST(WholeFileTest, a_failed_write_gives_its_reason_and_leaves_the_old_file_alone) {
    TemporaryFolder const root;
    struct Case {
        char const* name;
        // Runs in the child, puts the old file in place and then sets up the fault. An empty
        // result means the fault is in force; other text is why the system refused it.
        std::function<std::string(fs::path const&)> fault;
        std::string expected;
    };
    Case const cases[] = {
        {"file size limit",
         [](fs::path const& folder) {
             write_text(folder / "a.txt", "old");
             testing::limit_file_size(1024);
             return std::string();
         },
         "File too large | old | a.txt "},
        {"read-only folder",
         [](fs::path const& folder) {
             write_text(folder / "a.txt", "old");
             return testing::make_read_only(folder).value_or("");
         },
         "Read-only file system | old | a.txt "},
        {"full disk",
         [](fs::path const& folder) {
             // The small disk is mounted before the old file is written, because a mount hides
             // what the folder held before.
             auto refused = testing::mount_small_disk(folder, 64 * 1024);
             write_text(folder / "a.txt", "old");
             testing::fill_disk(folder);
             return refused.value_or("");
         },
         "No space left on device | old | a.txt filler "},
    };
    std::string skipped;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path const folder = root / c.name;
        fs::create_directory(folder);
        // Each case has a child of its own, so a fault such as the file size limit, which belongs
        // to a process, doesn't carry over to the next case.
        ChildEnd const end = run_in_child([&] {
            std::string const refused = c.fault(folder);
            return refused.empty() ? failed_write(folder) : "skip: " + refused;
        });
        // Refused cases are only collected here. Skipping at once would end the test and leave the
        // remaining cases unchecked.
        if (end.output.starts_with("skip: "))
            skipped += std::string(c.name) + " (" + end.output + ") ";
        else
            EXPECT_EQ(end.output, c.expected);
    }
    if (!skipped.empty())
        GTEST_SKIP() << "this system cannot make: " << skipped;
}

TEST(WholeFileTest, a_folder_that_cannot_be_made_is_named_in_the_reason) {
    TemporaryFolder const root;
    auto const plain = root.file_in_the_way("a file");
    // The reason names the plain file where making the folders stopped, not the deeper folder that
    // was asked for.
    EXPECT_EQ(replace_whole_file(plain / "vorlix/a.txt", "text"),
              "cannot create " + plain.string() + ": Not a directory");
    EXPECT_EQ(read_text(plain), "a file");
}

} // namespace
} // namespace vorlix::storage
