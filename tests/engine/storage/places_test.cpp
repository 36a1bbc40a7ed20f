/*
 * Checks where the data and config folders are placed for given environment variables, and how
 * missing folders are made. The placing tests change HOME and the two XDG variables of the whole
 * process, each under ScopedEnv objects, and compare full paths. The making tests work in a
 * temporary folder and look at modes, error texts and untouched content.
 */
#include "engine/storage/places.h"

#include "support/scoped_env.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorlix::storage {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TemporaryFolder;

// A null value removes the variable while "" sets it to nothing, so the tables can tell the two
// states apart.
void set_or_unset(char const* name, char const* value) {
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

TEST(PlacesTest, the_folders_follow_the_xdg_rules) {
    ScopedEnv const home("HOME"), data("XDG_DATA_HOME"), config("XDG_CONFIG_HOME");
    struct Case {
        char const* name;
        char const* home;
        char const* xdg;
        char const* data;
        char const* config;
    };
    // One value is put in both XDG variables, so each row checks both folders. Only an absolute
    // path counts: "here/data" is passed over just like an unset or empty value, and the folder
    // falls back to the one under HOME.
    Case const cases[] = {
        {"set", "/home/ada", "/srv/x", "/srv/x/vorlix", "/srv/x/vorlix"},
        {"unset", "/home/ada", nullptr, "/home/ada/.local/share/vorlix", "/home/ada/.config/vorlix"},
        {"empty", "/home/ada", "", "/home/ada/.local/share/vorlix", "/home/ada/.config/vorlix"},
        {"relative", "/home/ada", "here/data", "/home/ada/.local/share/vorlix", "/home/ada/.config/vorlix"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        set_or_unset("HOME", c.home);
        set_or_unset("XDG_DATA_HOME", c.xdg);
        set_or_unset("XDG_CONFIG_HOME", c.xdg);
        EXPECT_EQ(data_folder(), fs::path(c.data));
        EXPECT_EQ(config_folder(), fs::path(c.config));
    }
}

TEST(PlacesTest, without_a_usable_home_variable_the_account_home_is_used) {
    ScopedEnv const home("HOME"), data("XDG_DATA_HOME"), config("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
    passwd const* account = getpwuid(getuid());
    ASSERT_NE(account, nullptr);
    // Null stands for an unset HOME. The cast gives the list one element type, as nullptr alone
    // doesn't share a type with the strings.
    for (char const* value : {static_cast<char const*>(nullptr), "", "relative/home"}) {
        SCOPED_TRACE(value ? value : "unset");
        set_or_unset("HOME", value);
        EXPECT_EQ(data_folder(), fs::path(account->pw_dir) / ".local/share/vorlix");
        EXPECT_EQ(config_folder(), fs::path(account->pw_dir) / ".config/vorlix");
    }
}

TEST(PlacesTest, missing_folders_are_made_private_and_existing_ones_kept) {
    TemporaryFolder const root;
    fs::create_directory(root / "kept");
    // Mode 0744 differs from the 0700 given to new folders, so a change to the existing one would
    // show.
    fs::permissions(root / "kept", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);

    // The second call finds everything in place and must succeed too.
    EXPECT_EQ(make_folders(root / "kept/a/b/vorlix"), std::nullopt);
    EXPECT_EQ(make_folders(root / "kept/a/b/vorlix"), std::nullopt);

    auto const mode = [&](char const* name) {
        struct stat status {};
        ::stat((root / name).c_str(), &status);
        // The mask drops the file type bits, leaving only the permissions.
        return status.st_mode & 0777;
    };
    EXPECT_EQ(mode("kept"), 0744u);
    for (char const* made : {"kept/a", "kept/a/b", "kept/a/b/vorlix"})
        EXPECT_EQ(mode(made), 0700u) << made;
}

TEST(PlacesTest, a_folder_under_a_file_is_refused_with_the_place_and_the_reason) {
    TemporaryFolder const root;
    auto const plain = root.file_in_the_way("not a folder");
    // The reason names the entry that is in the way, not the folder that was asked for, whether
    // the file stands above that folder or in its very place.
    EXPECT_EQ(make_folders(plain / "vorlix"), "cannot create " + plain.string() + ": Not a directory");
    EXPECT_EQ(make_folders(plain), "cannot create " + plain.string() + ": Not a directory");
    EXPECT_EQ(testing::read_text(plain), "not a folder");
}

} // namespace
} // namespace vorlix::storage
