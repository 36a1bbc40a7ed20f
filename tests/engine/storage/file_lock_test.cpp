/*
 * Checks FileLock from a second process as well as from its own. The lock sits in a file named
 * after the data file plus ".lock", is held for as long as the object lives, and leaves that file
 * behind. Failures are read through locked() and failure() rather than caught.
 */
#include "engine/storage/file_lock.h"

#include "support/child_process.h"
#include "support/temporary_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

namespace vorlix::storage {
namespace {

namespace fs = std::filesystem;
using testing::run_in_child;
using testing::TemporaryFolder;

// Whether another process finds the lock on `path` free, without waiting.
std::string seen_from_another_process(fs::path const& path) {
    return run_in_child([&] {
               // The child opens the file itself: a flock lock belongs to the open file, so a
               // separate open competes for it. Without O_CREAT a missing lock file is reported
               // instead of made, and LOCK_NB turns waiting into a failure.
               int const descriptor = ::open((fs::path(path) += ".lock").c_str(), O_RDONLY | O_CLOEXEC);
               if (descriptor < 0)
                   return std::string("no lock file");
               return std::string(::flock(descriptor, LOCK_EX | LOCK_NB) == 0 ? "free" : "taken");
           })
        .output;
}

TEST(FileLockTest, another_process_waits_until_the_lock_is_let_go) {
    TemporaryFolder const root;
    fs::path const path = root / "new/vorlix/scores.txt";
    {
        FileLock const lock(path);
        ASSERT_TRUE(lock.locked()) << lock.failure();
        EXPECT_EQ(lock.failure(), "");
        EXPECT_EQ(seen_from_another_process(path), "taken");
        // The data file itself is left to the caller.
        EXPECT_EQ(TemporaryFolder::names_in(root / "new/vorlix"),
                  std::vector<std::string>{"scores.txt.lock"});
    }
    // "free" rather than "no lock file" also shows that the lock file stays after the release.
    EXPECT_EQ(seen_from_another_process(path), "free");
}

TEST(FileLockTest, a_lock_file_left_in_a_folder_now_read_only_still_locks) {
    TemporaryFolder const root;
    fs::create_directory(root / "with");
    fs::create_directory(root / "without");
    { FileLock const left(root / "with/scores.txt"); }

    std::string const seen =
        run_in_child([&] {
            std::string seen;
            for (char const* folder : {"with", "without"}) {
                if (auto refused = testing::make_read_only(root / folder))
                    return "skip: " + *refused;
            }
            for (char const* folder : {"with", "without"}) {
                FileLock const lock(root / folder / "scores.txt");
                // Gathered as text, because an expectation failing in the child would not count in
                // the parent's test. Locking works where the file already exists; creating a new
                // one is what the read-only folder refuses.
                seen += std::string(folder) + ": " + (lock.locked() ? "locked" : lock.failure()) + "\n";
            }
            return seen;
        }).output;
    if (seen.starts_with("skip: "))
        GTEST_SKIP() << seen;
    EXPECT_EQ(seen, "with: locked\nwithout: cannot lock " + (root / "without/scores.txt.lock").string() +
                        ": Read-only file system\n");
}

TEST(FileLockTest, a_folder_that_cannot_be_made_is_told_not_thrown) {
    TemporaryFolder const root;
    auto const plain = root.file_in_the_way();
    FileLock const lock(plain / "vorlix/scores.txt");
    EXPECT_FALSE(lock.locked());
    // The message names the file in the way, not the folder that was to be made below it.
    EXPECT_EQ(lock.failure(), "cannot create " + plain.string() + ": Not a directory");
}

} // namespace
} // namespace vorlix::storage
