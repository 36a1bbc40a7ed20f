/*
 * Checks how a 1280x720 picture is fitted into targets of other sizes. Two tests compare the view
 * rectangle and the mapping from window to picture positions with tables of worked results. The
 * other two draw patterns into software surfaces, call present and compare pixels, either with a
 * full scaling or with the source pixel worked out by hand. A Letterbox keeps its layout between
 * calls, so layout or present runs for a size before view or to_picture is asked about it.
 */
#include "engine/platform/sdl/letterbox.h"

#include "engine/core/random.h"

#include <SDL.h>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace vorlix {
namespace {

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

SurfacePtr make_surface(int width, int height) {
    return {SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888), &SDL_FreeSurface};
}

// SDL gives the pitch in bytes, so the row is reached by byte arithmetic before the pointer is
// indexed in 32-bit pixels. In a 1280-wide surface with a pitch of 5120, pixel (2, 1) starts at
// byte 5128. Nothing checks the range: x and y must lie inside the surface.
std::uint32_t& pixel(SDL_Surface* surface, int x, int y) {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                            y * surface->pitch)[x];
}

TEST(LetterboxTest, the_picture_fits_the_target_keeping_its_shape_between_bars) {
    struct Case {
        int width;
        int height;
        Rect view;
    };
    // The tighter side sets the scale and the spare space is halved. 1000x1000 is limited by its
    // width: 720 * 1000 / 1280 = 562.5 becomes 563 rows, with (1000 - 563) / 2 = 218 above.
    // 1366x768 is limited by its height: 1365.33 becomes 1365 columns, and the one left over
    // halves to 0. In 1x1 a height of 0.56 becomes 1, so the view does not vanish.
    Case const cases[] = {
        {1280, 720, {0, 0, 1280, 720}},
        {1920, 1080, {0, 0, 1920, 1080}},
        {800, 450, {0, 0, 800, 450}},
        {1000, 1000, {0, 218, 1000, 563}},
        {2000, 720, {360, 0, 1280, 720}},
        {1366, 768, {0, 0, 1365, 768}},
        {1, 1, {0, 0, 1, 1}},
    };
    Letterbox letterbox(1280, 720);
    for (auto const& test : cases) {
        SCOPED_TRACE(std::to_string(test.width) + "x" + std::to_string(test.height));
        letterbox.layout(test.width, test.height);
        EXPECT_EQ(letterbox.view(), test.view);
        EXPECT_FALSE(letterbox.layout(test.width, test.height)) << "the same size changes nothing";
    }
}

TEST(LetterboxTest, pointer_positions_map_back_to_the_picture_and_bars_to_its_edge) {
    Letterbox letterbox(1280, 720);
    struct Case {
        int width;
        int height;
        int x;
        int y;
        Vector2 expected;
    };
    // At 1920x1080, 1919 * 1280 / 1920 = 1279.33 gives column 1279, so the last window pixel stays
    // inside the picture. At 1000x1000 the view covers rows 218 to 780, so row 5 is held to 0 and
    // row 995 to 719, while x still maps as usual.
    Case const cases[] = {
        {1280, 720, 640, 360, {640, 360}},
        {1280, 720, 1279, 719, {1279, 719}},
        {1920, 1080, 960, 540, {640, 360}},
        {1920, 1080, 1919, 1079, {1279, 719}},
        {800, 450, 400, 225, {640, 360}},
        {800, 450, 0, 0, {0, 0}},
        // Bars: above, below, and beside the picture; and far outside the window.
        {1000, 1000, 500, 5, {640, 0}},
        {1000, 1000, 500, 995, {640, 719}},
        {2000, 720, 10, 360, {0, 360}},
        {2000, 720, 1990, 100, {1279, 100}},
        {1920, 1080, -50, 5000, {0, 719}},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(std::to_string(test.width) + "x" + std::to_string(test.height) + " at " +
                     std::to_string(test.x) + "," + std::to_string(test.y));
        letterbox.layout(test.width, test.height);
        EXPECT_EQ(letterbox.to_picture(test.x, test.y), test.expected);
    }
    // The start button's centre, scaled, is the start button's centre.
    letterbox.layout(800, 450);
    EXPECT_EQ(letterbox.to_picture(400, 225), Vector2(640, 360));
}

// Changed areas scaled on their own give exactly the picture a full scaling gives, and
// every target pixel that changed lies in an area reported as shown.
TEST(LetterboxTest, partial_presents_match_a_full_one_pixel_for_pixel) {
    SystemRandom random(5150);
    for (auto const& [width, height] : {std::pair{800, 450},
                                        {1000, 1000},
                                        {1920, 1080},
                                        {1280, 720},
                                        {333, 777},
                                        {3840, 2160},
                                        {2560, 1600},
                                        {3000, 2160}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        auto const picture = make_surface(1280, 720);
        auto const target = make_surface(width, height);
        auto const expected = make_surface(width, height);
        // Neighbouring pixels differ, by 7 across and 13 down, so a sample taken one pixel off
        // shows up. The largest value, 18300, stays clear of the alpha byte.
        for (int y = 0; y < 720; ++y)
            for (int x = 0; x < 1280; ++x)
                pixel(picture.get(), x, y) = static_cast<std::uint32_t>(x * 7 + y * 13) | 0xff000000u;
        Letterbox letterbox(1280, 720);
        // A full present comes first, since the later ones are given just the changed areas and
        // rely on the rest of the target being right.
        letterbox.present(picture.get(), target.get(), {}, true);
        for (int round = 0; round < 20; ++round) {
            std::vector<Rect> areas;
            for (int i = 0; i < random.randint(1, 4); ++i) {
                // Areas may hang over the picture's edges: x = -20 with a width of 30 leaves
                // columns 0 to 9 to paint. The unclipped area is what present receives, so it has
                // to cope with the overhang itself.
                Rect const area{random.randint(-20, 1270), random.randint(-20, 710), random.randint(1, 90),
                                random.randint(1, 90)};
                areas.push_back(area);
                auto const colour = static_cast<std::uint32_t>(random.randint(0, 0xffffff)) | 0xff000000u;
                Rect const inside = area.clip({0, 0, 1280, 720});
                for (int y = inside.y; y < inside.bottom(); ++y)
                    for (int x = inside.x; x < inside.right(); ++x)
                        pixel(picture.get(), x, y) = colour;
            }
            // The copy has to be taken before present writes to the target. SDL blends surfaces
            // with an alpha channel by default, so the 0xff alpha on the picture's pixels is what
            // makes this blit carry them over unchanged.
            auto const before = make_surface(width, height);
            SDL_BlitSurface(target.get(), nullptr, before.get(), nullptr);
            auto const shown = letterbox.present(picture.get(), target.get(), areas, false);
            Letterbox fresh(1280, 720);
            fresh.present(picture.get(), expected.get(), {}, true);
            for (int y = 0; y < height; ++y) {
                auto const* now = &pixel(target.get(), 0, y);
                ASSERT_EQ(std::memcmp(now, &pixel(expected.get(), 0, y), static_cast<std::size_t>(width) * 4),
                          0)
                    << "row " << y << " differs from a full scaling";
                auto const* old = &pixel(before.get(), 0, y);
                if (std::memcmp(now, old, static_cast<std::size_t>(width) * 4) == 0)
                    continue;
                for (int x = 0; x < width; ++x) {
                    if (now[x] == old[x])
                        continue;
                    // Reporting too much passes; a changed pixel outside the reported areas fails.
                    bool const reported = std::any_of(shown.begin(), shown.end(), [&](Rect const& area) {
                        return area.collidepoint(x, y);
                    });
                    ASSERT_TRUE(reported) << "changed " << x << "," << y << " without showing it";
                }
            }
        }
        // The bars stay black.
        Rect const view = letterbox.view();
        if (view.y > 0) {
            EXPECT_EQ(pixel(target.get(), 0, 0) & 0xffffffu, 0u);
        }
        if (view.x > 0) {
            EXPECT_EQ(pixel(target.get(), 0, height / 2) & 0xffffffu, 0u);
        }
    }
}

// Whatever way a size is filled (a copy, columns doubled or tripled, the table), each
// view pixel shows the picture pixel under its centre, and rows showing the same picture
// row are the same.
TEST(LetterboxTest, every_view_pixel_shows_the_picture_pixel_under_its_centre) {
    auto const picture = make_surface(1280, 720);
    // x needs 11 bits, so y << 12 does not overlap it and every picture pixel has its own value:
    // (5, 2) is 0x2005 below the alpha.
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x)
            pixel(picture.get(), x, y) = static_cast<std::uint32_t>(x | y << 12) | 0xff000000u;
    for (auto const& [width, height] : {std::pair{1280, 720},
                                        {2560, 1440},
                                        {3840, 2160},
                                        {1920, 1080},
                                        {640, 360},
                                        {3841, 2161},
                                        {4000, 2160}}) {
        auto const target = make_surface(width, height);
        Letterbox letterbox(1280, 720);
        letterbox.present(picture.get(), target.get(), {}, true);
        Rect const view = letterbox.view();
        std::string failure;
        for (int y = 0; y < view.h && failure.empty(); ++y) {
            // Half a pixel is added to sample at the centre. With a view 1440 high, y = 3 gives
            // 3.5 * 720 / 1440 = 1.75, row 1; at 360 high, y = 0 gives row 1, not 0.
            int const row = std::min(719, static_cast<int>((y + 0.5) * 720 / view.h));
            for (int x = 0; x < view.w; ++x) {
                int const column = std::min(1279, static_cast<int>((x + 0.5) * 1280 / view.w));
                if (pixel(target.get(), view.x + x, view.y + y) != pixel(picture.get(), column, row)) {
                    failure = "view pixel " + std::to_string(x) + "," + std::to_string(y);
                    break;
                }
            }
        }
        EXPECT_EQ(failure, "") << width << "x" << height;
    }
}

} // namespace
} // namespace vorlix
