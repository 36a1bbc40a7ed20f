/*
 * Checks where the window icon is looked for and which files can be set as one. The first fixture
 * builds a throwaway folder tree, and a table of program folders and development icons shows the
 * order of the search: installed icon, development icon, empty path. A second fixture adds an SDL
 * window on top of that tree, so that set_window_icon can be tried on good, missing and broken
 * files.
 */
#include "engine/platform/sdl/window_icon.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace vorlix {
namespace {

namespace fs = std::filesystem;

constexpr char const* installed_icon = "share/icons/hicolor/128x128/apps/io.github.vorlix.Vorlix.png";

class WindowIconTreeTest : public ::testing::Test {
protected:
    // mkdtemp replaces the X's in the string itself, hence the non-const buffer. canonical
    // resolves symbolic links in the temporary folder's path, so that paths below top have one
    // spelling when compared.
    WindowIconTreeTest() {
        std::string pattern = (fs::temp_directory_path() / "vorlix-icon-XXXXXX").string();
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        top = fs::canonical(pattern);
    }
    ~WindowIconTreeTest() override { fs::remove_all(top); }

    fs::path directory(fs::path const& relative) const {
        fs::create_directories(top / relative);
        return top / relative;
    }
    fs::path file(fs::path const& relative, std::string const& bytes = "not read here") const {
        fs::create_directories((top / relative).parent_path());
        std::ofstream(top / relative, std::ios::binary) << bytes;
        return top / relative;
    }

    fs::path top;
};

TEST_F(WindowIconTreeTest, an_installed_icon_wins_over_the_development_trees) {
    fs::path const installed = file(fs::path("prefix") / installed_icon);
    fs::path const development = file("repo/packaging/icons/128.png");
    directory("prefix/bin");
    directory("prefix/games");
    file(fs::path("repo/build") / installed_icon);
    directory("repo/build/bin");
    directory("bare/bin");
    // An installed layout whose icon is a directory has no icon file.
    directory(fs::path("odd") / installed_icon);
    directory("odd/bin");

    struct Case {
        char const* name;
        fs::path executable_dir;
        fs::path development_icon;
        fs::path icon;
    };
    // The installed icon is sought beside a program folder called bin or games: prefix/bin leads
    // to prefix/share. The trailing slash matters because std::filesystem gives "prefix/bin" as
    // the parent of "prefix/bin/". From repo/build/release one step up is repo/build, which does
    // hold an icon, yet the development one must win. nowhere.png does not exist, so it must give
    // an empty path.
    Case const cases[] = {
        {"installed", top / "prefix/bin", development, installed},
        {"installed, as SDL names the directory", top / "prefix/bin/", development, installed},
        {"installed, without a development tree", top / "prefix/bin", top / "nowhere.png", installed},
        {"installed where Debian puts games", top / "prefix/games", development, installed},
        {"installed by a package, whose build names no development icon", top / "prefix/games", fs::path(),
         installed},
        {"a package's build outside an installed layout", top / "bare/bin", fs::path(), fs::path()},
        // repo/build/share/... exists, but the program is not in repo/build/bin.
        {"development build", top / "repo/build/release", development, development},
        {"installed without an icon", top / "bare/bin", development, development},
        {"an icon that is a directory", top / "odd/bin", development, development},
        {"no icon anywhere", top / "bare/bin", top / "nowhere.png", fs::path()},
        {"no program directory", fs::path(), development, development},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(find_window_icon(c.executable_dir, c.development_icon), c.icon);
    }
}

// The test program lives in the build tree, so it gets the source tree's own icon.
TEST(WindowIconTest, a_development_build_uses_the_source_trees_128_pixel_icon) {
    fs::path const source_icon =
        fs::canonical(fs::path(VORLIX_SOURCE_DIR) / "packaging" / "icons" / "128.png");

    fs::path const icon = window_icon_path();
    ASSERT_FALSE(icon.empty());
    EXPECT_EQ(fs::canonical(icon), source_icon);

    SDL_Surface* picture = IMG_Load(icon.c_str());
    ASSERT_NE(picture, nullptr) << IMG_GetError();
    // Expectations rather than assertions, so that SDL_FreeSurface is still reached if one fails.
    EXPECT_EQ(picture->w, 128);
    EXPECT_EQ(picture->h, 128);
    // The rounded tile leaves the corners clear.
    EXPECT_TRUE(SDL_ISPIXELFORMAT_ALPHA(picture->format->format));
    SDL_FreeSurface(picture);
}

// The base fixture is built first and torn down last, so the tree outlives the window. A failed
// expectation in a constructor does not stop the test, which is why each test asserts the window
// first.
class WindowIconWindowTest : public WindowIconTreeTest {
protected:
    WindowIconWindowTest() {
        EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("Vorlix", 0, 0, 64, 64, 0);
        EXPECT_NE(window, nullptr) << SDL_GetError();
    }
    ~WindowIconWindowTest() override {
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    SDL_Window* window = nullptr;
};

TEST_F(WindowIconWindowTest, a_readable_png_becomes_the_icon) {
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(set_window_icon(window, window_icon_path()));
}

TEST_F(WindowIconWindowTest, a_missing_or_broken_icon_leaves_the_window_as_it_is) {
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(set_window_icon(window, fs::path()));
    EXPECT_FALSE(set_window_icon(window, top / "missing.png"));
    // These bytes begin with the PNG signature and hold no image after it, so looking like a PNG
    // must not be enough.
    EXPECT_FALSE(set_window_icon(window, file("broken.png", "\x89PNG\r\n\x1a\n but no more")));
    EXPECT_FALSE(set_window_icon(window, directory("a-directory.png")));
    // The icon is the good one here, so the null window alone must cause the refusal.
    EXPECT_FALSE(set_window_icon(nullptr, window_icon_path()));
}

} // namespace
} // namespace vorlix
