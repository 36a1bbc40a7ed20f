/*
 * Checks how surfaces are created, filled, scaled, mirrored, brightened, converted and laid on one
 * another, by reading single pixels back. Several tests draw from a small gradient whose colours
 * encode their own coordinates, so a wrong pixel in a result tells which source pixel it came
 * from. Three ways of combining surfaces are kept apart: a blit blends onto the target, drawing
 * over also gives a transparent target the right colour and alpha, and copying replaces pixels
 * outright.
 */
#include "engine/core/surface.h"
#include "support/palette.h"

#include "engine/core/contract.h"
#include "support/game_fixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace vorlix {
namespace {

using namespace testing::palette;

// A surface whose pixel (x, y) has the colour (x * 10, y * 10, 7).
RefPtr<Surface> gradient(int width, int height) {
    // Keep coordinates at 25 or below: 26 * 10 = 260 would wrap to 4 in eight bits and the colour
    // would no longer be ten times the coordinate. The largest gradient used here is 5 by 4.
    auto surface = Surface::create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            surface->fill_rect(
                {x, y, 1, 1}, {static_cast<std::uint8_t>(x * 10), static_cast<std::uint8_t>(y * 10), 7, 255});
    return surface;
}

std::vector<Color> row(Surface const& surface, int y) {
    std::vector<Color> colors;
    for (int x = 0; x < surface.width(); ++x)
        colors.push_back(surface.pixel(x, y));
    return colors;
}

// Repeats the formula of gradient(), so at(2, 1), which is (20, 10, 7, 255), stands for source
// pixel (2, 1) wherever it has moved to. The two must change together.
Color at(int x, int y) {
    return {static_cast<std::uint8_t>(x * 10), static_cast<std::uint8_t>(y * 10), 7, 255};
}

// Allows each colour channel to be off by 2, for rounding in the blend. Alpha is not compared.
bool near(Color a, Color b) {
    constexpr int tolerance = 2;
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

TEST(SurfaceTest, a_new_surface_is_opaque_black_and_fills_with_a_colour) {
    auto const surface = Surface::create(3, 2);
    EXPECT_EQ(surface->rect(), Rect(0, 0, 3, 2));
    EXPECT_EQ(surface->pixel(2, 1), (Color{0, 0, 0, 255}));
    surface->fill(RED);
    EXPECT_EQ(surface->pixel(0, 0), RED);
    // Reaches past both edges: of the 5 by 5 area only x 1 and 2 in row 1 lie on the 3 by 2
    // surface, and the rest is dropped without an error.
    surface->fill_rect({1, 1, 5, 5}, BLUE);
    EXPECT_EQ(row(*surface, 1), (std::vector<Color>{RED, BLUE, BLUE}));
    EXPECT_EQ(row(*surface, 0), (std::vector<Color>{RED, RED, RED}));

    // Zero is an allowed size, while a negative one breaks the contract. So does reading x 3 of a
    // surface 3 wide, one past its last column.
    auto const empty = Surface::create(0, 0);
    EXPECT_EQ(empty->rect(), Rect(0, 0, 0, 0));
    EXPECT_CONTRACT_FAILURE(Surface::create(-1, 4), "A surface's size cannot be negative.");
    EXPECT_CONTRACT_FAILURE(surface->pixel(3, 0), "The pixel must lie inside the surface.");
}

TEST(SurfaceTest, scaling_takes_the_pixel_under_each_centre_without_smoothing) {
    auto const source = gradient(4, 2);
    // The source column is (x + 0.5) * source width / target width, rounded down. Columns 0 and 1
    // give 0.25 and 0.75, both source column 0; the single row gives 0.5 * 2 / 1 = 1, so row 1.
    auto const doubled = source->scaled(8, 1);
    EXPECT_EQ(row(*doubled, 0), (std::vector<Color>{at(0, 1), at(0, 1), at(1, 1), at(1, 1), at(2, 1),
                                                    at(2, 1), at(3, 1), at(3, 1)}))
        << "one row from two: the centre falls in the second";
    // The centres fall on 0.5 * 4 / 2 = 1 and 1.5 * 4 / 2 = 3, exactly on pixel edges, where the
    // pixel to the right is taken.
    auto const halved = source->scaled(2, 2);
    EXPECT_EQ(row(*halved, 0), (std::vector<Color>{at(1, 0), at(3, 0)}));
    // The centres fall at 0.67, 2 and 3.33, so source column 1 is the one left out.
    auto const odd = source->scaled(3, 2);
    EXPECT_EQ(row(*odd, 1), (std::vector<Color>{at(0, 1), at(2, 1), at(3, 1)}));
    EXPECT_EQ(source->scaled(4, 2)->pixel(3, 1), at(3, 1)) << "the same size is a copy";
    EXPECT_EQ(source->scaled(0, 5)->rect(), Rect(0, 0, 0, 5));
    EXPECT_EQ(Surface::create(0, 0)->scaled(3, 3)->rect(), Rect(0, 0, 3, 3));
    EXPECT_NE(source->scaled(4, 2), source) << "always a new surface";
}

TEST(SurfaceTest, mirroring_swaps_left_and_right) {
    auto const source = gradient(3, 2);
    // Column x of the result is column width - 1 - x of the source, so with a width of 3 the
    // middle column stays in place.
    auto const mirrored = source->mirrored();
    EXPECT_EQ(row(*mirrored, 1), (std::vector<Color>{at(2, 1), at(1, 1), at(0, 1)}));
    EXPECT_EQ(row(*source, 1), (std::vector<Color>{at(0, 1), at(1, 1), at(2, 1)})) << "the source stays";
    EXPECT_EQ(Surface::create(0, 0)->mirrored()->rect(), Rect(0, 0, 0, 0));
}

TEST(SurfaceTest, a_brightened_copy_moves_colours_toward_white_and_leaves_the_source_alone) {
    auto source = Surface::create(4, 2);
    source->fill({100, 50, 0, 200});
    // Each colour channel goes the given part of its way to 255 and alpha stays: 100 + 155 * 0.5 =
    // 177.5 gives 178, and 50 + 205 * 0.5 = 152.5 gives 153. A factor of 2 would reach 100 + 310 =
    // 410, hence the clamp checked below.
    auto const lighter = source->brightened(0.5);
    EXPECT_EQ(lighter->pixel(1, 1), (Color{178, 153, 128, 200}));
    EXPECT_EQ(source->brightened(0)->pixel(0, 0), (Color{100, 50, 0, 200}));
    EXPECT_EQ(source->brightened(2)->pixel(0, 0), (Color{255, 255, 255, 200})) << "clamped to white";
    EXPECT_EQ(source->pixel(1, 1), (Color{100, 50, 0, 200}));
    EXPECT_NE(lighter, source);
}

TEST(SurfaceTest, blits_are_alpha_blended_and_clipped) {
    auto const target = Surface::create(4, 1);
    target->fill(BLUE);
    auto const half_red = Surface::create(2, 1);
    half_red->fill({255, 0, 0, 128});
    auto const clear = Surface::create(1, 1);
    clear->fill({0, 255, 0, 0});

    // Lands on x 1 and 2. Red supplies 255 * 128 / 255 = 128, and BLUE keeps about half of its own
    // channels.
    target->blit(*half_red, 1, 0);
    target->blit(*clear, 0, 0);
    target->blit(*half_red, 3, 0); // half outside
    EXPECT_EQ(target->pixel(0, 0), BLUE) << "a transparent pixel changes nothing";
    EXPECT_PRED2(near, target->pixel(1, 0), (Color{128, 20, 115}));
    EXPECT_PRED2(near, target->pixel(3, 0), (Color{128, 20, 115}));
    // Neither call has a pixel to draw: the first lies wholly outside the target and the second
    // has an empty source. They only have to return without failing.
    target->blit(*half_red, -5, -5);
    target->blit(*Surface::create(0, 0), 0, 0);

    auto const source = gradient(3, 3);
    auto const part = Surface::create(3, 3);
    // The area picks source pixels (1, 1) and (2, 1), which land at (0, 2) and (1, 2). Everything
    // else keeps the opaque black of a new surface.
    part->blit_area(*source, {1, 1, 2, 1}, 0, 2);
    EXPECT_EQ(row(*part, 2), (std::vector<Color>{at(1, 1), at(2, 1), (Color{0, 0, 0, 255})}));
    EXPECT_EQ(row(*part, 1), (std::vector<Color>(3, Color{0, 0, 0, 255})));
}

TEST(SurfaceTest, drawing_over_keeps_the_colour_of_soft_pixels_and_clips_to_the_target) {
    // A plain blit would darken a half-transparent pixel laid on a transparent one.
    auto const target = Surface::create(3, 1);
    target->fill({0, 0, 0, 0});
    target->fill_rect({2, 0, 1, 1}, {0, 0, 255, 255});
    auto const source = Surface::create(3, 1);
    source->fill({255, 255, 255, 128});
    // On a transparent pixel the source colour is taken whole, with its alpha of 128. On the
    // opaque blue one it blends as usual, 255 * 128 / 255 = 128 in red and green, and alpha stays
    // 255.
    target->draw_over(*source, 0, 0);
    EXPECT_EQ(target->pixel(0, 0), (Color{255, 255, 255, 128}));
    EXPECT_EQ(target->pixel(2, 0), (Color{128, 128, 255, 255}));
    target->fill({0, 0, 0, 0});
    target->draw_over(*source, 0, 0, 0.5);
    EXPECT_EQ(target->pixel(1, 0), (Color{255, 255, 255, 64})) << "alpha times the opacity";

    // Clipped to the target on every side: only the part over it lands, in its place, also
    // from a source in another pixel format.
    auto const stripes = Surface::create(3, 1);
    stripes->fill_rect({0, 0, 1, 1}, RED);
    stripes->fill_rect({1, 0, 1, 1}, GREEN);
    stripes->fill_rect({2, 0, 1, 1}, BLUE);
    Color const clear{0, 0, 0, 0};
    target->fill(clear);
    // At -2 only the last stripe, BLUE, reaches column 0; the converted copy at 2 leaves only its
    // first stripe, RED, in column 2. Column 1 must stay clear.
    target->draw_over(*stripes, -2, 0);
    target->draw_over(*stripes->converted(SDL_PIXELFORMAT_ABGR8888), 2, 0);
    // These places lie just above, below, left and right of the target, so nothing overlaps. A
    // wrong clip would spoil the row checked next.
    for (auto [x, y] : {std::pair{0, -1}, {0, 1}, {-3, 0}, {3, 0}})
        target->draw_over(*stripes, x, y);
    EXPECT_EQ(row(*target, 0), (std::vector<Color>{BLUE, clear, RED}));
}

TEST(SurfaceTest, copying_replaces_pixels_alpha_included_and_clips_on_both_sides) {
    auto const source = Surface::create(3, 3);
    source->fill({255, 0, 0, 100});
    source->fill_rect({0, 0, 1, 1}, GREEN);
    // The same copies run on a target in the ordinary format and on one in RGB888, which has no
    // alpha channel to keep the source's 100. Copied pixels are therefore compared by single
    // colour channels here.
    for (auto const& target :
         {Surface::create(4, 4), Surface::create(4, 4)->converted_for_copying(SDL_PIXELFORMAT_RGB888)}) {
        target->fill(WHITE);
        target->copy_area(*source, {-1, -1, 3, 3}, 2, 2); // the source's corner lands at (3, 3)
        EXPECT_EQ(target->pixel(2, 2), WHITE) << "outside the source";
        EXPECT_EQ(target->pixel(3, 3).g, GREEN.g);
        // Source column 2 lands in column 0. Blending red at alpha 100 over white would leave
        // green at 155, whereas a copy gives 0.
        target->copy_area(*source, source->rect(), -2, 0);
        EXPECT_EQ(target->pixel(0, 0).r, 255) << "not blended over the white";
        EXPECT_EQ(target->pixel(0, 0).g, 0);
        EXPECT_EQ(target->pixel(1, 0), WHITE);
    }
    auto const target = Surface::create(2, 2);
    target->copy_area(*source, source->rect(), 0, 0);
    EXPECT_EQ(target->pixel(1, 1), (Color{255, 0, 0, 100})) << "alpha copied, not blended";
}

TEST(SurfaceTest, converted_pictures_keep_their_pixels_and_draw_as_the_plain_ones_do) {
    auto const source = gradient(5, 4);
    // With the next line, this gives the picture all three kinds of pixel: partly transparent at
    // the top left, fully transparent in the last column and opaque elsewhere.
    source->fill_rect({0, 0, 2, 2}, {255, 255, 255, 90});
    source->fill_rect({4, 0, 1, 4}, {0, 0, 0, 0});
    auto const converted = source->converted(SDL_PIXELFORMAT_ARGB8888);
    EXPECT_TRUE(converted->is_prepared());
    EXPECT_FALSE(source->is_prepared());
    EXPECT_TRUE(converted->scaled(10, 8)->is_prepared()) << "copies draw as their source does";
    EXPECT_TRUE(converted->mirrored()->is_prepared());
    EXPECT_FALSE(source->scaled(10, 8)->is_prepared());

    auto const drawn = Surface::create(5, 4);
    drawn->fill(BLUE);
    drawn->blit(*converted, 0, 0);
    EXPECT_EQ(converted->pixel(1, 1), (Color{255, 255, 255, 90})) << "pixels stay readable once drawn";
    EXPECT_EQ(converted->pixel(3, 2), at(3, 2));
    EXPECT_EQ(converted->mirrored()->pixel(0, 2), (Color{0, 0, 0, 0}));
    // The centre of pixel (7, 5) falls at 7.5 * 5 / 10 = 3.75 and 5.5 * 4 / 8 = 2.75, so it comes
    // from source pixel (3, 2).
    EXPECT_EQ(converted->scaled(10, 8)->pixel(7, 5), at(3, 2));
    EXPECT_EQ(drawn->pixel(4, 1), BLUE);
    EXPECT_EQ(drawn->pixel(3, 2), at(3, 2));
    // White at alpha 90 adds 90 to each channel, and the rest is BLUE weighted by 165 / 255.
    EXPECT_PRED2(near, drawn->pixel(0, 0), (Color{90, 116, 238}));

    // The picture has been drawn once already, so anything kept from its earlier pixels for
    // drawing has to be renewed.
    converted->fill_rect({3, 2, 1, 1}, RED);
    drawn->blit(*converted, 0, 0);
    EXPECT_EQ(drawn->pixel(3, 2), RED) << "a change of pixels shows in the next drawing";
}

// Large prepared pictures draw from tiles; drawn whole or in any parts, across the tiles'
// edges, every pixel comes out the same.
TEST(SurfaceTest, a_large_prepared_picture_draws_the_same_whole_or_in_parts) {
    auto const source = Surface::create(300, 150);
    // Alpha rises from 40 in the top row to 189 in the bottom one. The stripes added next, two
    // wide and seven apart, range from alpha 0 to 252.
    for (int y = 0; y < 150; ++y)
        source->fill_rect({0, y, 300, 1},
                          {static_cast<std::uint8_t>(y), 90, 200, static_cast<std::uint8_t>(y + 40)});
    for (int x = 0; x < 300; x += 7)
        source->fill_rect({x, 0, 2, 150}, {255, 255, 0, static_cast<std::uint8_t>(x % 256)});
    auto const picture = source->converted(SDL_PIXELFORMAT_ARGB8888);
    auto const whole = Surface::create(320, 170);
    whole->fill(GREEN);
    whole->blit(*picture, 3, 10);
    auto const parts = Surface::create(320, 170);
    parts->fill(GREEN);
    // The five parts cover the 300 by 150 picture exactly once. A pixel drawn twice would be
    // blended twice and differ from the whole.
    for (Rect const part : {Rect{0, 0, 300, 50}, Rect{0, 50, 250, 30}, Rect{250, 50, 50, 30},
                            Rect{0, 80, 260, 70}, Rect{260, 80, 40, 70}})
        parts->blit_area(*picture, part, 3 + part.x, 10 + part.y);
    // The plain picture, drawn by SDL's other blender, rounds a little differently.
    auto const plain = Surface::create(320, 170);
    plain->fill(GREEN);
    plain->blit(*source, 3, 10);
    for (int y = 0; y < 170; ++y) {
        for (int x = 0; x < 320; ++x) {
            ASSERT_EQ(whole->pixel(x, y), parts->pixel(x, y)) << x << ", " << y;
            ASSERT_PRED2(near, whole->pixel(x, y), plain->pixel(x, y)) << x << ", " << y;
        }
    }
    EXPECT_EQ(whole->pixel(5, 5), GREEN);
    EXPECT_NE(whole->pixel(280, 150), GREEN);

    auto const clipped = Surface::create(10, 20);
    clipped->fill(GREEN);
    // Area column -2 lands at x 0, so x 0 and 1 get nothing and picture column 2 falls at x 4. Row
    // 140 lands at y 0 and the last row, 149, at y 9.
    clipped->blit_area(*picture, {-2, 140, 5, 20}, 0, 0); // starts left of the picture, ends below it
    EXPECT_EQ(clipped->pixel(4, 5), whole->pixel(5, 155)) << "the picture's column 2 lands at x 4";
    EXPECT_NE(clipped->pixel(4, 5), GREEN);
    EXPECT_EQ(clipped->pixel(5, 5), GREEN) << "the area ends there";
    EXPECT_EQ(clipped->pixel(1, 5), GREEN);
    EXPECT_EQ(clipped->pixel(3, 15), GREEN) << "nothing below the picture's last row";
}

} // namespace
} // namespace vorlix
