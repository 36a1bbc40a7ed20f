/*
 * Tests how pictures are found, loaded and cached, against directories made for the purpose. The
 * cache tests write small one-colour PNG files into a temporary asset root, ask for them, then
 * change or remove the file: the colour or the object that comes back tells whether the disk was
 * read again. The cache, the root and the pixel format are shared by all of the asset functions,
 * so a change of root has to empty the cache. The last tests leave the cache aside and check which
 * directory is chosen as the root.
 */
#include "engine/assets.h"

#include "engine/systems/ticking.h"
#include "support/asset_root.h"
#include "support/game_fixture.h"

#include <SDL.h>
#include <filesystem>
#include <string>

namespace vorlix {
namespace {

namespace fs = std::filesystem;
using testing::GameFixture;
using testing::TemporaryAssetRoot;

constexpr Color red{255, 0, 0, 255};
constexpr Color green{0, 255, 0, 255};
constexpr Color blue{0, 0, 255, 255};

// The message of the FatalError that `load` throws, or "" when it does not throw.
std::string load_failure(std::string_view folder, std::string_view path) {
    try {
        // The result is dropped here, but a picture that loads stays in the cache.
        assets::load(folder, path);
    } catch (FatalError const& error) {
        return error.what();
    }
    return "";
}

// The temporary root is built after the game fixture and removed before it, as a member is
// relative to its base class.
class AssetCacheTest : public GameFixture {
protected:
    TemporaryAssetRoot assets_root;
};

TEST_F(AssetCacheTest, a_picture_is_read_once_and_the_same_surface_is_returned_after) {
    assets_root.write_png("sprites", "fire.png", 3, 2, red);

    auto const first = assets::sprite("fire.png");
    // Changing, then removing the file shows whether a later request reads it again.
    assets_root.write_png("sprites", "fire.png", 3, 2, blue);
    auto const second = assets::sprite("fire.png");
    fs::remove(assets_root.file("sprites", "fire.png"));
    auto const third = assets::load("sprites", "fire.png");

    EXPECT_EQ(first, second);
    EXPECT_EQ(first, third);
    // The last pixel of the 3 by 2 picture, still in the colour of the first writing.
    EXPECT_EQ(first->pixel(2, 1), red);
    // The accessor and the plain load share one entry, as both come down to the folder `sprites`
    // and the same file name.
    EXPECT_EQ(assets::cached_count(), 1u);
    EXPECT_TRUE(assets::is_cached("sprites", "fire.png"));
}

TEST_F(AssetCacheTest, a_scaled_sprite_is_made_once_per_size) {
    assets_root.write_png("sprites", "coin.png", 4, 4, red);

    auto const small = assets::scaled_sprite("coin.png", 32, 32);
    EXPECT_EQ(small->width(), 32);
    EXPECT_EQ(small->height(), 32);
    // The far corner: a copy left unscaled in a larger surface would have red only in its first 4
    // by 4 pixels.
    EXPECT_EQ(small->pixel(31, 31), red);
    EXPECT_EQ(assets::scaled_sprite("coin.png", 32, 32), small);
    auto const large = assets::scaled_sprite("coin.png", 64, 32);
    // The width alone differs, so both sides belong to what a scaled picture is looked up by.
    EXPECT_NE(large, small);
    EXPECT_EQ(large->width(), 64);
    EXPECT_TRUE(large->is_prepared()) << "drawn the way the loaded picture is";

    // Another root starts afresh, scaled pictures included.
    TemporaryAssetRoot other;
    other.write_png("sprites", "coin.png", 4, 4, blue);
    // Same name and same size as the red sprite above, so a scaled copy left over from the first
    // root would give red here.
    EXPECT_EQ(assets::scaled_sprite("coin.png", 32, 32)->pixel(0, 0), blue);
}

TEST_F(AssetCacheTest, load_image_reads_the_file_anew_and_leaves_the_cache_alone) {
    assets_root.write_png("ui", "shop_menu.png", 2, 2, red);
    auto const cached = assets::ui("shop_menu.png");
    assets_root.write_png("ui", "shop_menu.png", 2, 2, blue);

    // The path is relative to the asset root and includes the folder, unlike the name an accessor
    // takes.
    auto const fresh = assets::load_image((fs::path("ui") / "shop_menu.png").string());

    EXPECT_NE(fresh, cached);
    EXPECT_EQ(fresh->pixel(0, 0), blue);
    EXPECT_EQ(assets::ui("shop_menu.png"), cached);
    // Still the one entry from before: the fresh picture was not recorded under any name.
    EXPECT_EQ(assets::cached_count(), 1u);
}

TEST_F(AssetCacheTest, the_same_file_name_under_each_folder_is_its_own_entry) {
    struct Case {
        char const* folder;
        // The accessors share this signature, so one loop can check them all.
        RefPtr<Surface> (*accessor)(std::string_view);
        Color color;
    };
    Case const cases[] = {
        {"sprites", assets::sprite, red},
        {"grounds", assets::grounds, green},
        {"ui", assets::ui, blue},
    };
    // All the files exist before the first is asked for, so a cache that went by file name alone
    // would hand the first folder's red picture to the others.
    for (auto const& c : cases)
        assets_root.write_png(c.folder, "same.png", 4, 4, c.color);

    // Plain pointers are enough for comparing: the cache keeps its pictures alive between rounds,
    // so no address is used twice.
    std::vector<Surface*> seen;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.folder);
        auto const image = c.accessor("same.png");
        EXPECT_EQ(image->pixel(1, 1), c.color);
        EXPECT_EQ(assets::load(c.folder, "same.png"), image);
        EXPECT_TRUE(assets::is_cached(c.folder, "same.png"));
        EXPECT_EQ(std::find(seen.begin(), seen.end(), image.ptr()), seen.end());
        seen.push_back(image.ptr());
    }
    EXPECT_EQ(assets::cached_count(), 3u);
}

TEST_F(AssetCacheTest, pictures_are_converted_for_alpha_blended_drawing_with_their_alpha_kept) {
    assets_root.write_png("sprites", "glass.png", 2, 2, Color{0, 0, 255, 128});

    auto const image = assets::sprite("glass.png");
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetSurfaceBlendMode(image->sdl(), &mode);

    // Loading converts to the platform's own format, whatever format the file was decoded to.
    EXPECT_EQ(image->sdl()->format->format, the_game().platform().pixel_format());
    EXPECT_EQ(mode, SDL_BLENDMODE_BLEND);
    EXPECT_EQ(image->width(), 2);
    EXPECT_EQ(image->height(), 2);
    EXPECT_EQ(image->pixel(0, 0), (Color{0, 0, 255, 128}));

    auto canvas = Surface::create(2, 2);
    canvas->fill(red);
    canvas->blit(*image, 0, 0);
    // Blue at alpha 128 over opaque red: red keeps 255 × (255 − 128) / 255 = 127 and blue adds 255
    // × 128 / 255 = 128. The margin of 2 leaves room for SDL's rounding.
    Color const mixed = canvas->pixel(1, 1);
    EXPECT_NEAR(mixed.r, 127, 2);
    EXPECT_NEAR(mixed.b, 128, 2);
}

TEST_F(AssetCacheTest, pictures_take_the_pixel_format_handed_over_and_none_load_without_one) {
    assets_root.write_png("sprites", "coin.png", 2, 2, red);

    assets::set_pixel_format(SDL_PIXELFORMAT_ABGR8888);
    // load_image goes past the cache, so `coin.png` is still uncached when the load below is tried
    // without a format.
    auto const image = assets::load_image("sprites/coin.png");
    EXPECT_EQ(image->pixel_format(), SDL_PIXELFORMAT_ABGR8888);
    EXPECT_EQ(image->pixel(1, 1), red);

    assets::set_pixel_format(std::nullopt);
    EXPECT_CONTRACT_FAILURE(assets::load("sprites", "coin.png"),
                            "The platform's pixel format must be known.");
    // The contract stopped the load before anything was stored.
    EXPECT_FALSE(assets::is_cached("sprites", "coin.png"));
}

TEST_F(AssetCacheTest, a_bad_picture_stops_with_its_full_path_and_is_never_cached) {
    std::string const png_signature = "\x89PNG\r\n\x1a\n";
    struct Case {
        char const* name;
        std::optional<std::string> bytes; // nullopt: no file at all
        char const* reason;               // the exact reason, or "" when it is SDL_image's own
    };
    Case const cases[] = {
        {"missing.png", std::nullopt, "No such file or directory"},
        {"garbage.png", std::string("this is not a picture at all"), ""},
        {"truncated.png", png_signature + "\x00\x00\x00\x0dIHDR", ""},
        {"empty.png", std::string(), ""},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bytes)
            assets_root.write_bytes("sprites", c.name, *c.bytes);
        // The message has to give the whole path on disk, not just the folder and name that were
        // asked for.
        std::string const prefix =
            "Cannot load picture " + assets_root.file("sprites", c.name).string() + ": ";

        // Asked twice: a failure leaves nothing behind that would hide the next one.
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::string const message = load_failure("sprites", c.name);
            // An assertion rather than an expectation, because taking the reason out below needs a
            // message at least as long as the prefix.
            ASSERT_TRUE(message.starts_with(prefix)) << message;
            std::string const reason = message.substr(prefix.size());
            EXPECT_FALSE(reason.empty());
            EXPECT_EQ(reason.find('\n'), std::string::npos);
            if (*c.reason) {
                EXPECT_EQ(reason, c.reason);
            }
            EXPECT_FALSE(assets::is_cached("sprites", c.name));
        }
    }
    EXPECT_EQ(assets::cached_count(), 0u);
}

TEST_F(AssetCacheTest, a_missing_picture_requested_mid_game_stops_the_game_with_that_failure) {
    assets_root.write_png("grounds", "background.png", 8, 8, green);
    int frame = 0;
    // The background is asked for in every frame and is there; the sprite is asked for first in
    // frame 3 and is not. The error has to pass out of the tick function and through the running
    // frames to the test.
    auto const entry = the_game().ticking->add_tick_function(
        [&] {
            assets::grounds("background.png");
            if (++frame == 3)
                assets::sprite("dragon.png");
        },
        TickOrder::ENTITY);

    std::string message;
    try {
        run_frames(10);
    } catch (FatalError const& error) {
        message = error.what();
    }

    EXPECT_EQ(message, "Cannot load picture " + assets_root.file("sprites", "dragon.png").string() +
                           ": No such file or directory");
    // Ten frames were asked for, but none ran after the one that failed.
    EXPECT_EQ(frame, 3);
    // Only the background: the failed sprite left no entry.
    EXPECT_EQ(assets::cached_count(), 1u);
}

TEST_F(AssetCacheTest, another_root_is_made_canonical_and_starts_with_an_empty_cache) {
    assets_root.write_png("sprites", "coin.png", 1, 1, red);
    auto const old = assets::sprite("coin.png");
    fs::path const other = assets_root.root() / "other";
    fs::create_directories(other / "sprites");
    fs::create_directory_symlink(other, assets_root.root() / "linked");

    // The link is given, its target is expected back, so paths in messages name the real
    // directory.
    assets::override_location_for_testing(assets_root.root() / "linked");
    EXPECT_EQ(assets::assets_location(), other);
    EXPECT_EQ(assets::cached_count(), 0u);
    // `other/sprites` exists but is empty. An answer here could only come from the cache of the
    // root before.
    EXPECT_FALSE(load_failure("sprites", "coin.png").empty());

    assets::override_location_for_testing(assets_root.root());
    EXPECT_EQ(assets::assets_location(), assets_root.root());
    // Going back does not bring the earlier entries back either.
    EXPECT_EQ(assets::cached_count(), 0u);
    // `old` is still held, so its address cannot have been given to the new picture and the
    // comparison means what it says.
    EXPECT_NE(assets::sprite("coin.png"), old);
}

TEST(AssetLocationTest, the_asset_root_is_the_development_trees_assets_directory_made_canonical) {
    // Kept as a reference, so that the last check can compare addresses and not merely equal
    // paths.
    fs::path const& root = assets::assets_location();
    fs::path const source_assets = fs::canonical(fs::path(VORLIX_SOURCE_DIR) / "assets");

    EXPECT_TRUE(root.is_absolute());
    EXPECT_EQ(root, fs::canonical(root));
    EXPECT_EQ(root, source_assets);
    EXPECT_EQ(root.filename(), "assets");
    EXPECT_FALSE(assets::is_packaged());
    // Resolved once: every call hands out the same path.
    EXPECT_EQ(&assets::assets_location(), &root);
}

// Gives each test an empty directory tree of its own in which installed and development layouts
// can be built.
class AssetLocationTreeTest : public ::testing::Test {
protected:
    AssetLocationTreeTest() {
        // mkdtemp writes the name it chose over the six X's, so it needs a string it may change.
        std::string pattern = (fs::temp_directory_path() / "vorlix-tree-XXXXXX").string();
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        // The temporary directory may itself lie behind a link. The roots compared below come back
        // canonical, so the paths expected have to start out canonical too.
        top = fs::canonical(pattern);
    }
    // remove_all deletes links without following them, so a linked directory is removed once,
    // under its real name.
    ~AssetLocationTreeTest() override { fs::remove_all(top); }

    // Makes the directory with all its parents and returns its full path; one that exists already
    // is left as it is.
    fs::path directory(fs::path const& relative) const {
        fs::create_directories(top / relative);
        return top / relative;
    }

    fs::path top;
};

TEST_F(AssetLocationTreeTest, an_installed_layout_wins_over_the_development_tree) {
    fs::path const installed = directory("prefix/share/vorlix/assets");
    fs::path const development = directory("repo/assets");
    directory("prefix/bin");
    directory("prefix/games");
    directory("repo/build/share/vorlix/assets");
    fs::create_directory_symlink(top / "prefix", top / "linked-prefix");
    fs::create_directory_symlink(top / "repo/assets", top / "linked-assets");

    struct Case {
        char const* name;
        fs::path executable_dir;
        fs::path development_root;
        fs::path root;
        bool packaged;
    };
    // An executable in `prefix/bin` or `prefix/games` looks beside its own directory, for
    // `prefix/share/vorlix/assets`. `repo/bin` has the right name but no `repo/share` next to it,
    // so the development tree is used.
    Case const cases[] = {
        {"installed", top / "prefix/bin", development, installed, true},
        {"installed, as SDL names the directory", top / "prefix/bin/", development, installed, true},
        {"installed under a linked prefix", top / "linked-prefix/bin", development, installed, true},
        {"installed, without a development tree", top / "prefix/bin", top / "nowhere", installed, true},
        {"installed where Debian puts games", top / "prefix/games", development, installed, true},
        {"installed by a package, whose build names no development tree", top / "prefix/games", fs::path(),
         installed, true},
        {"installed in bin by a package's build", top / "prefix/bin/", fs::path(), installed, true},
        // repo/build/share/vorlix/assets exists, but a build folder is no installed bin.
        {"development build", top / "repo/build/release", development, development, false},
        {"development build in a folder named bin", top / "repo/bin", development, development, false},
        {"development build in a folder named games", top / "repo/games", development, development, false},
        {"development tree through a link", top / "repo/build/test/tests", top / "linked-assets", development,
         false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Some executable directories, such as `repo/build/release`, are never made on disk; only
        // the asset directories have to exist.
        auto const location = assets::find_location(c.executable_dir, c.development_root);
        EXPECT_EQ(location.root, c.root);
        EXPECT_EQ(location.packaged, c.packaged);
    }
}

TEST_F(AssetLocationTreeTest, no_asset_directory_anywhere_stops_naming_the_places_looked_at) {
    // Only a path: neither this directory nor the installed one is made in this test.
    fs::path const development = top / "repo/assets";
    std::string const installed = (top / "prefix/share/vorlix/assets").string();

    struct Case {
        char const* name;
        fs::path executable_dir;
        fs::path development_root;
        std::string message;
    };
    Case const cases[] = {
        {"a development build", directory("prefix/bin"), development,
         "Cannot find the asset directory: neither " + installed + " nor " + development.string() +
             " exists"},
        // A package's build names no development tree, so only the installed place is told.
        {"a package's build", directory("prefix/games"), fs::path(),
         "Cannot find the asset directory " + installed},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            assets::find_location(c.executable_dir, c.development_root);
            // Reached only when no error was thrown; without it a wrongly found location would
            // pass unnoticed.
            ADD_FAILURE() << "no failure";
        } catch (FatalError const& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

} // namespace
} // namespace vorlix
