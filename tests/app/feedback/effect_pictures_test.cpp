/*
 * Checks the small pictures behind the visual effects by reading single pixels back. Glows, rings
 * and sparks are drawn from plain numbers, so each expected pixel follows from geometry. The
 * fading picture and the canvas are tested for identity as well as content, because a surface
 * already handed out must keep its pixels while the next one is prepared.
 */
#include "app/feedback/effect_pictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace vorlix {
namespace {

using namespace effect_pictures;

// Opaque, so a lit ring pixel can be recognised by an alpha of 255.
constexpr Color VIOLET{190, 150, 255, 255};

// Alpha is left out and each channel may be off by one, which leaves room for rounding.
bool same_colour(Color a, Color b) {
    return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1;
}

TEST(EffectPicturesTest, a_glow_is_its_colour_at_the_centre_and_nothing_at_the_edge) {
    auto const disc = glow(20, {255, 200, 100, 200});
    ASSERT_EQ(disc->width(), 40);
    Color const centre = disc->pixel(20, 20);
    EXPECT_TRUE(same_colour(centre, {255, 200, 100})) << "colour kept, not darkened by its alpha";
    // In a picture of even width no pixel's middle is the exact centre: half a pixel off both ways
    // leaves about 186 of the 200.
    EXPECT_GE(centre.a, 180);
    // Halfway out a quarter of the alpha is left (it falls with the square of the distance).
    EXPECT_NEAR(disc->pixel(30, 20).a, 45, 2);
    EXPECT_EQ(disc->pixel(0, 0).a, 0);
    EXPECT_EQ(disc->pixel(39, 20).a, 0);
}

// A ring's portion runs clockwise from the top.
TEST(EffectPicturesTest, a_ring_shows_its_portion_clockwise_from_the_top) {
    struct Case {
        double portion;
        bool top, right, bottom, left;
    };
    // The four points lie at about 0.01, 0.26, 0.51 and 0.76 of the turn, so 0.3 reaches the first
    // two and 0.6 the first three.
    for (auto const& test : std::vector<Case>{{1, true, true, true, true},
                                              {0.3, true, true, false, false},
                                              {0.6, true, true, true, false},
                                              {0, false, false, false, false}}) {
        SCOPED_TRACE(test.portion);
        auto const picture = ring(30, 6, VIOLET, test.portion);
        ASSERT_EQ(picture->width(), 60);
        // Just clockwise of each quarter, in the middle of the band.
        EXPECT_EQ(picture->pixel(31, 3).a == 255, test.top);
        EXPECT_EQ(picture->pixel(56, 31).a == 255, test.right);
        EXPECT_EQ(picture->pixel(28, 56).a == 255, test.bottom);
        EXPECT_EQ(picture->pixel(3, 28).a == 255, test.left);
        EXPECT_EQ(picture->pixel(30, 30).a, 0) << "hollow";
        EXPECT_EQ(picture->pixel(0, 0).a, 0);
    }
    EXPECT_TRUE(same_colour(ring(30, 6, VIOLET)->pixel(30, 2), VIOLET));
}

TEST(EffectPicturesTest, sparks_fly_out_and_shrink_to_nothing) {
    // Angle, then speed: y grows downward, so a quarter turn sends the green spark down.
    std::vector<Spark> const sparks{{0, 100, 6, {255, 0, 0, 255}},
                                    {std::numbers::pi / 2, 100, 6, {0, 255, 0, 255}}};
    // Each age gets a fresh picture, so nothing drawn for an earlier age can be mistaken for a
    // spark.
    auto at = [&](double age) {
        auto picture = transparent(100, 100);
        draw_sparks(*picture, sparks, age, 1);
        return picture;
    };
    auto const start = at(0);
    EXPECT_EQ(start->pixel(50, 50).a, 255) << "both at the centre";
    auto const later = at(0.5);
    // 100 px/s slowing to a stop over 1 s: 37.5 px at half time, to the right and down.
    EXPECT_EQ(later->pixel(50, 50).a, 0);
    // 50 + 37.5 falls in pixel 87, and 191 is three quarters of 255.
    EXPECT_EQ(later->pixel(87, 50), (Color{255, 0, 0, 191}));
    EXPECT_EQ(later->pixel(50, 87), (Color{0, 255, 0, 191}));
    auto const end = at(1);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(end->pixel(x, y).a, 0);
}

// The UI group knows a changed picture by its identity: each change must bring another
// surface, and no change none.
TEST(EffectPicturesTest, a_fading_picture_changes_identity_only_when_its_opacity_changes_step) {
    auto picture = Surface::create(2, 2);
    picture->fill({10, 20, 30, 160});
    Fading fading(picture, 4);
    EXPECT_EQ(fading.at(1), picture);
    EXPECT_EQ(fading.at(1.7), picture);
    // Holding the reference keeps this surface alive, so a later one cannot reuse its address and
    // pass for it.
    RefPtr<Surface> const half = fading.at(0.5);
    EXPECT_EQ(half->pixel(0, 0), (Color{10, 20, 30, 80}));
    // With 4 steps, 0.52 is 2.08 steps and rounds to the same 2 as 0.5.
    EXPECT_EQ(fading.at(0.52), half) << "the same step: not drawn again";
    RefPtr<Surface> const quarter = fading.at(0.25);
    EXPECT_NE(quarter, half);
    EXPECT_EQ(quarter->pixel(0, 0).a, 40);
    EXPECT_EQ(half->pixel(0, 0).a, 80) << "the last picture shown is left alone";
    // Opacity is clamped at both ends: below 0 gives a clear picture, as above 1 gave the
    // original.
    EXPECT_EQ(fading.at(-1)->pixel(0, 0).a, 0);
}

TEST(EffectPicturesTest, a_canvas_hands_out_its_two_pictures_in_turn_cleared) {
    Canvas canvas(3, 3);
    RefPtr<Surface> const first = canvas.next();
    first->fill({255, 0, 0, 255});
    RefPtr<Surface> const second = canvas.next();
    EXPECT_NE(second, first);
    EXPECT_EQ(first->pixel(1, 1), (Color{255, 0, 0, 255})) << "what was shown last stays";
    // Only two pictures alternate, so a caller may rely on the last one handed out but not on the
    // one before, which this call wipes.
    EXPECT_EQ(canvas.next(), first);
    EXPECT_EQ(first->pixel(1, 1).a, 0);
}

} // namespace
} // namespace vorlix
