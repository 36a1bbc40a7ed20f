/*
 * Checks that a broken file is renamed to a free name beside it, built from the local time, and
 * that it stays put when the rename fails. The time is passed in and the time zone is fixed by
 * each test, so the names can be written out exactly.
 */
#include "engine/storage/set_aside.h"

#include "support/child_process.h"
#include "support/scoped_env.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

namespace vorlix::storage {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TemporaryFolder;
using testing::write_text;

// 2026-12-15 13:05:01 UTC.
constexpr std::time_t when = 1797339901;

TEST(SetAsideTest, each_broken_file_gets_a_name_of_its_own_and_keeps_its_text) {
    testing::ScopedTimeZone const utc("UTC0");
    TemporaryFolder const root;
    fs::path const path = root / "scores.txt";
    std::string const stamp = path.string() + ".broken-20261215-130501";
    // One of the numbered names is taken beforehand. As the three files share one time, the first
    // gets the bare stamp, the second finds "-2" in use and goes on to "-3", and the third gets
    // "-4". No existing file may be overwritten.
    write_text(stamp + "-2", "someone else's file");

    struct Case {
        std::string text;
        std::string kept_as;
    };
    Case const cases[] = {
        {"first", stamp},
        {"second", stamp + "-3"},
        {"third", stamp + "-4"},
    };
    for (auto const& c : cases) {
        write_text(path, c.text);
        SetAside const aside = set_aside(path, when);
        EXPECT_EQ(aside.kept_as, fs::path(c.kept_as));
        EXPECT_EQ(aside.failure, "");
        EXPECT_FALSE(fs::exists(path));
    }
    for (auto const& c : cases)
        EXPECT_EQ(read_text(c.kept_as), c.text);
    EXPECT_EQ(read_text(stamp + "-2"), "someone else's file");
}

TEST(SetAsideTest, the_stamp_is_the_local_time) {
    // EST5 is five hours behind UTC with no summer time, so 13:05:01 becomes 08:05:01 on the same
    // day.
    testing::ScopedTimeZone const new_york("EST5");
    TemporaryFolder const root;
    write_text(root / "a", "");
    EXPECT_EQ(set_aside(root / "a", when).kept_as, root / "a.broken-20261215-080501");
}

TEST(SetAsideTest, a_file_in_a_read_only_folder_stays_where_it_is) {
    testing::ScopedTimeZone const utc("UTC0");
    TemporaryFolder const root;
    write_text(root / "a", "broken");
    std::string const seen = testing::run_in_child([&] {
                                 if (auto refused = testing::make_read_only(root.path()))
                                     return "skip: " + *refused;
                                 SetAside const aside = set_aside(root / "a", when);
                                 // On failure kept_as is empty and the reason is in failure, so
                                 // the child passes back whichever tells the outcome.
                                 return aside.kept_as ? "moved" : aside.failure;
                             }).output;
    if (seen.starts_with("skip: "))
        GTEST_SKIP() << seen;
    EXPECT_EQ(seen, "cannot rename it to " + (root / "a.broken-20261215-130501").string() +
                        ": Read-only file system");
    EXPECT_EQ(read_text(root / "a"), "broken");
}

} // namespace
} // namespace vorlix::storage
