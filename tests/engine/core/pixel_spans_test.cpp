/*
 * Draws each picture twice, through PixelSpans and through SDL, onto two copies of the same noise,
 * and reports the first pixel that differs. compare_with_sdl does this for one area, position and
 * optional clip, while placements lists the areas and positions worth trying. The game's own
 * pictures and a small picture built from awkward rows of alpha both take this route. The last
 * test instead asks which pairs of source and target formats PixelSpans accepts.
 */
#include "engine/core/pixel_spans.h"

#include "engine/core/surface.h"
#include "support/pictures.h"

#include <SDL.h>
#include <SDL_image.h>
#include <algorithm>
#include <array>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

// The reference is SDL's own blit of a run-length encoded picture, the way prepared
// pictures were drawn before they had spans: every result must equal it bit for bit.

namespace vorlix {
namespace {

using testing::first_difference;

// A target of noise: any colour and alpha, so that no blend can pass by accident.
RefPtr<Surface> noise(int width, int height, unsigned seed) {
    // The same size and seed give the same pixels on every run, so a difference found once can be
    // found again.
    auto surface = Surface::create(width, height);
    std::mt19937 random(seed);
    SDL_LockSurface(surface->sdl());
    for (int y = 0; y < height; ++y) {
        // The pitch counts bytes and may include padding after the last pixel, so the row is found
        // through a byte pointer before the cast to 32-bit pixels.
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->sdl()->pixels) +
                                                     y * surface->sdl()->pitch);
        for (int x = 0; x < width; ++x)
            row[x] = random();
    }
    SDL_UnlockSurface(surface->sdl());
    return surface;
}

// Both ways of drawing need their own target with equal starting pixels, and `below` must stay
// unchanged for the next placement.
RefPtr<Surface> copy_of(Surface const& surface) {
    auto copy = Surface::create(surface.width(), surface.height());
    copy->copy_area(surface, surface.rect(), 0, 0);
    return copy;
}

// Draws `area` of `picture` at (x, y) both ways and returns where they differ.
std::string compare_with_sdl(Surface const& picture, Rect const& area, int x, int y, Surface const& below,
                             SDL_Rect const* clip = nullptr) {
    // The encoding is set on a converted copy, so `picture` itself keeps its plain pixels for
    // PixelSpans to read further down.
    SDL_Surface* encoded = SDL_ConvertSurfaceFormat(picture.sdl(), picture.pixel_format(), 0);
    SDL_SetSurfaceBlendMode(encoded, SDL_BLENDMODE_BLEND);
    SDL_SetSurfaceRLE(encoded, 1);
    auto const expected = copy_of(below);
    auto const drawn = copy_of(below);
    // A null clip resets the surface to its full area. Both targets get the same clip, or the two
    // drawings could not be compared.
    SDL_SetClipRect(expected->sdl(), clip);
    SDL_SetClipRect(drawn->sdl(), clip);
    SDL_Rect from{area.x, area.y, area.w, area.h};
    // SDL ignores the width and height given here and writes the clipped rectangle back, so `to`
    // has to be a local that nobody reads later.
    SDL_Rect to{x, y, 0, 0};
    SDL_BlitSurface(encoded, &from, expected->sdl(), &to);
    SDL_FreeSurface(encoded);

    PixelSpans(picture.sdl()).draw(drawn->sdl(), area, x, y);
    // An empty string means that the two drawings are equal; the tests compare against "".
    return first_difference(*drawn, *expected);
}

// Whole and in parts at its edges; placed over every edge of the target; parts reaching
// past the picture; nothing at all.
std::vector<std::tuple<std::string, Rect, int, int>> placements(int w, int h) {
    // The positions assume the 1280 by 720 target that the tests make. For a picture of 40 by 6,
    // the bottom-right case draws at (1260, 717), leaving 20 columns and 3 rows visible, and the
    // thin strip is {13, 2, 13, 2}. The last case starts at x = w, one column past the picture, so
    // there is nothing to draw.
    return {
        {"whole", {0, 0, w, h}, 10, 10},
        {"clipped at the target's top-left", {0, 0, w, h}, -w / 2, -h / 2},
        {"clipped at the target's bottom-right", {0, 0, w, h}, 1280 - w / 2, 720 - h / 2},
        {"wider than the target", {0, 0, w, h}, -3, 5},
        {"top-left corner", {0, 0, 7, 5}, 300, 200},
        {"bottom-right corner", {w - 7, h - 5, 7, 5}, 300, 200},
        {"last column", {w - 1, 0, 1, h}, 30, 0},
        {"last row", {0, h - 1, w, 1}, 0, 30},
        {"a thin strip inside", {w / 3, h / 3, w / 3, 2}, 101, 99},
        {"reaching past every side", {-5, -3, w + 10, h + 6}, 20, 20},
        {"beyond the picture", {w, 0, 5, 5}, 0, 0},
    };
}

// The parameter is a picture's path below the assets folder.
class GamePictureTest : public ::testing::TestWithParam<std::string> {};

TEST_P(GamePictureTest, draws_like_sdl_whole_in_parts_and_clipped) {
    SDL_Surface* loaded =
        IMG_Load((std::filesystem::path(VORLIX_SOURCE_DIR) / "assets" / GetParam()).string().c_str());
    // A picture that cannot be loaded ends the test here, before the null pointer reaches adopt.
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    // Prepared as the asset loader prepares pictures.
    auto const picture = Surface::adopt(loaded)->converted(SDL_PIXELFORMAT_ARGB8888);
    int const w = picture->width();
    int const h = picture->height();
    auto const below = noise(1280, 720, 99);

    for (auto const& [what, area, x, y] : placements(w, h))
        EXPECT_EQ(compare_with_sdl(*picture, area, x, y, *below), "") << what;
    // The clip covers x from 100 to 399 and y from 50 to 249. Drawn at (80, 40), the picture loses
    // its first 20 columns and 10 rows, so drawing has to start in the middle of its rows.
    SDL_Rect const clip{100, 50, 300, 200};
    EXPECT_EQ(compare_with_sdl(*picture, picture->rect(), 80, 40, *below, &clip), "")
        << "inside the target's clip rectangle";
}

INSTANTIATE_TEST_SUITE_P(EveryPicture, GamePictureTest,
                         ::testing::Values("sprites/boss.png", "sprites/classic_coin.png",
                                           "sprites/dragon.png", "sprites/enemy1.png", "sprites/fire.png",
                                           "sprites/restart_button.png", "sprites/start_game_button.png",
                                           "sprites/wizard_coin.png", "sprites/wizard_projectile.png",
                                           "grounds/background.png", "grounds/foreground.png",
                                           "grounds/game_over.png", "grounds/menu_background.png",
                                           "grounds/objects.png", "ui/shop_menu.png"),
                         [](auto const& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "sprites/boss.png" becomes "sprites_boss_png". Two paths
                             // that differ only in other characters would clash.
                             std::string name = info.param;
                             for (auto& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(PixelSpansTest, rows_of_every_kind_draw_like_sdl) {
    // Long and short opaque runs, gaps shorter and longer than a span's, lone pixels at
    // both ends, and rows with nothing: every way a row is cut.
    std::vector<std::vector<std::uint8_t>> const rows{
        {},
        {255},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
         0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
        {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
         255, 255, 255, 255, 255, 255, 255, 255, 0,   0,   7},
        {128, 0, 0, 0, 128, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 128, 255, 255, 1, 254},
        {1,   255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
         255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 1},
    };
    // Wider than every row above; the loop fills the rest of each row with alpha 0, so the rows
    // also end in gaps of different lengths.
    int const width = 40;
    auto picture = Surface::create(width, static_cast<int>(rows.size()));
    std::mt19937 random(3);
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t const alpha =
                static_cast<std::size_t>(x) < rows[y].size() ? rows[y][static_cast<std::size_t>(x)] : 0;
            // Braces evaluate their items from left to right, so the three random() calls give
            // red, green and blue in a fixed order and the picture is the same everywhere.
            picture->fill_rect({x, static_cast<int>(y), 1, 1},
                               {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                                static_cast<std::uint8_t>(random()), alpha});
        }
    auto const below = noise(1280, 720, 5);
    for (auto const& [what, area, x, y] : placements(width, static_cast<int>(rows.size())))
        EXPECT_EQ(compare_with_sdl(*picture, area, x, y, *below), "") << what;
    // Windows of five columns move on by three, so their edges cut through runs and gaps at many
    // points. Those from 36 and 39 also reach past the picture's right side.
    for (int left = 0; left < width; left += 3)
        EXPECT_EQ(compare_with_sdl(*picture, {left, 0, 5, 6}, 50, 50, *below), "") << "columns from " << left;
}

TEST(PixelSpansTest, suits_only_targets_of_the_same_colour_layout_with_alpha_on_top) {
    auto make = [](std::uint32_t format) { return SDL_CreateRGBSurfaceWithFormat(0, 2, 2, 32, format); };
    SDL_Surface* argb = make(SDL_PIXELFORMAT_ARGB8888);
    struct Case {
        std::uint32_t target;
        bool suits;
    };
    // XRGB keeps the colours in the same bits as ARGB and merely leaves the top byte unused, so it
    // suits. ABGR swaps red and blue, RGBA moves every channel, and RGB565 has two-byte pixels.
    for (auto const& [format, suits] :
         {Case{SDL_PIXELFORMAT_ARGB8888, true}, Case{SDL_PIXELFORMAT_XRGB8888, true},
          Case{SDL_PIXELFORMAT_ABGR8888, false}, Case{SDL_PIXELFORMAT_RGBA8888, false},
          Case{SDL_PIXELFORMAT_RGB565, false}}) {
        SDL_Surface* target = make(format);
        EXPECT_EQ(PixelSpans::suits(argb, target), suits) << SDL_GetPixelFormatName(format);
        SDL_FreeSurface(target);
    }
    // Source and target match here and are still refused: an equal layout is not enough when the
    // alpha is not in the top byte.
    SDL_Surface* rgba = make(SDL_PIXELFORMAT_RGBA8888);
    EXPECT_FALSE(PixelSpans::suits(rgba, rgba)) << "alpha in the low byte";
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(argb);
}

} // namespace
} // namespace vorlix
