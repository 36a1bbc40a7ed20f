/*
 * Checks the integer rectangle Rect through tables of inputs and expected results, for overlap,
 * points, moving, resizing, union and clipping. A rectangle includes its left and top edges but
 * not its right and bottom ones, so neighbours that share an edge have nothing in common.
 * Fractions are cut toward zero, and an empty rectangle neither collides nor contains a point.
 */
#include "engine/core/rect.h"

#include <gtest/gtest.h>

namespace vorlix {
namespace {

TEST(RectTest, colliderect_needs_an_overlap_of_positive_area) {
    struct Case {
        Rect a, b;
        bool collide;
        char const* why;
    };
    // The box covers 10 to 29 both ways. A rectangle starting at 29 therefore shares one pixel
    // with it, and one starting at 30 shares none.
    Rect const box{10, 10, 20, 20};
    for (auto const& [a, b, collide, why] : {
             Case{box, {15, 15, 5, 5}, true, "inside"},
             Case{box, {0, 0, 11, 11}, true, "one pixel of overlap at the corner"},
             Case{box, {29, 29, 10, 10}, true, "one pixel at the far corner"},
             Case{box, {30, 10, 5, 20}, false, "sharing the right edge"},
             Case{box, {10, 30, 20, 5}, false, "sharing the bottom edge"},
             Case{box, {0, 10, 10, 20}, false, "sharing the left edge"},
             Case{box, {30, 30, 5, 5}, false, "touching at a corner"},
             Case{box, {15, 15, 0, 5}, false, "zero width overlaps nothing"},
             Case{box, {15, 15, 5, 0}, false, "zero height overlaps nothing"},
             Case{{15, 15, 0, 0}, box, false, "an empty rectangle overlaps nothing"},
             Case{box, box, true, "itself"},
             Case{box, {0, 0, 100, 100}, true, "covered whole"},
             Case{box, {25, 15, -10, 5}, true, "negative width counts as its mirror (15..25)"},
             Case{box, {40, 15, -10, 5}, false, "negative width mirrored to 30..40: an edge only"},
         }) {
        // Each pair is tried in both orders, since the answer must not depend on which rectangle
        // is asked.
        EXPECT_EQ(a.colliderect(b), collide) << why;
        EXPECT_EQ(b.colliderect(a), collide) << why << " (the other way round)";
    }
}

TEST(RectTest, collidepoint_takes_left_and_top_edges_in_and_right_and_bottom_out) {
    struct Case {
        double x, y;
        bool inside;
    };
    // The points inside have x from 10 to 14 and y from 20 to 23, so 14.9 and 23.9 still count
    // once cut to 14 and 23.
    Rect const box{10, 20, 5, 4};
    for (auto const& [x, y, inside] : {
             Case{10, 20, true}, Case{14, 23, true}, Case{15, 20, false}, Case{10, 24, false},
             Case{9, 20, false}, Case{10, 19, false}, Case{14.9, 23.9, true}, // fractions are dropped
             Case{9.5, 20, false},                                            // 9.5 becomes 9
         }) {
        EXPECT_EQ(box.collidepoint(x, y), inside) << x << ", " << y;
    }
    // With no width or height, even the rectangle's own corner is outside.
    EXPECT_FALSE(Rect(0, 0, 0, 0).collidepoint(0, 0));
}

TEST(RectTest, move_and_inflate_drop_fractions_toward_zero) {
    struct Case {
        Rect result, expected;
    };
    Rect const box{10, 20, 30, 40};
    // The offset is cut before it is added: -2.9 becomes -2 and 20 becomes 18, where cutting the
    // sum 17.1 would give 17. Inflating moves the corner by half the change, also cut: for 3 the
    // left edge goes from 10 to 9 and the right one from 40 to 42.
    for (auto const& [result, expected] : {
             Case{box.move(5, -3), {15, 17, 30, 40}},
             Case{box.move(2.9, -2.9), {12, 18, 30, 40}},
             Case{box.move(-0.5, 0.5), {10, 20, 30, 40}},
             Case{box.inflate(10, 20), {5, 10, 40, 60}},
             Case{box.inflate(-10, -20), {15, 30, 20, 20}},
             Case{box.inflate(3, 3), {9, 19, 33, 43}},      // the odd pixel goes right and down
             Case{box.inflate(-3, -3), {11, 21, 27, 37}},   // and is taken from there
             Case{box.inflate(4.9, -4.9), {8, 22, 34, 36}}, // 4 and -4
             Case{Rect::from_doubles(1.9, -1.9, 10.5, 0.99), {1, -1, 10, 0}},
         }) {
        EXPECT_EQ(result, expected);
    }
    EXPECT_EQ(box, Rect(10, 20, 30, 40)) << "copies, the rectangle itself stays";
}

TEST(RectTest, union_and_clip) {
    Rect const a{0, 0, 10, 10};
    // The union runs from the smallest left and top to the largest right and bottom: 20 + 5 and 5
    // + 20 both give 25.
    EXPECT_EQ(a.union_with({20, 5, 5, 20}), Rect(0, 0, 25, 25));
    EXPECT_EQ(a.union_with({3, 3, 0, 0}), a) << "an empty rectangle adds nothing";
    EXPECT_EQ(Rect(3, 3, 0, 0).union_with(a), a);
    // The common part is x from 5 to 10 and y from 0 to 5.
    EXPECT_EQ(a.clip({5, -5, 10, 10}), Rect(5, 0, 5, 5));
    EXPECT_TRUE(a.clip({10, 0, 5, 5}).empty()) << "a shared edge is no common part";
    EXPECT_EQ(a.area(), 100);
    // A negative width gives area 0 here, although colliderect treats such a rectangle as its
    // mirror image.
    EXPECT_EQ(Rect(0, 0, -3, 4).area(), 0);
}

} // namespace
} // namespace vorlix
