/*
 * Checks add_disjoint(), which adds an area to a list and joins it with others so that the list
 * stays free of overlaps. A table covers single cases of joining and keeping apart, a second test
 * covers the size limit that makes it return false, and random rounds check the two rules that
 * must hold for any input. Results are compared after sorting, so the order of the list does not
 * matter.
 */
#include "engine/drawing/repaint_areas.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <tuple>
#include <vector>

namespace vorlix {
namespace {

// Orders by y, x, height and width. With all four fields compared, equal sets of areas always come
// out as equal lists.
std::vector<Rect> sorted(std::vector<Rect> areas) {
    std::sort(areas.begin(), areas.end(), [](Rect const& a, Rect const& b) {
        return std::tie(a.y, a.x, a.h, a.w) < std::tie(b.y, b.x, b.h, b.w);
    });
    return areas;
}

TEST(RepaintAreasTest, areas_join_when_they_overlap_or_touch_without_waste) {
    struct Case {
        char const* what;
        std::vector<Rect> added;
        std::vector<Rect> joined;
    };
    // Touching areas join only if their box adds no pixels. At the offset (10, 5) the box would be
    // 20 * 15 = 300 pixels for two areas of 100 each. In the bridge case the first join, 15 by 15,
    // reaches the area at (12, 12), and the box grows to 22 by 22.
    for (auto const& [what, added, joined] : std::vector<Case>{
             {"apart", {{0, 0, 10, 10}, {50, 50, 10, 10}}, {{0, 0, 10, 10}, {50, 50, 10, 10}}},
             {"overlapping", {{0, 0, 10, 10}, {5, 5, 10, 10}}, {{0, 0, 15, 15}}},
             {"side by side, same height", {{0, 0, 10, 10}, {10, 0, 10, 10}}, {{0, 0, 20, 10}}},
             {"one above the other, same width", {{4, 0, 10, 10}, {4, 10, 10, 6}}, {{4, 0, 10, 16}}},
             {"touching with an offset: the box would waste",
              {{0, 0, 10, 10}, {10, 5, 10, 10}},
              {{0, 0, 10, 10}, {10, 5, 10, 10}}},
             {"touching at a corner only",
              {{0, 0, 10, 10}, {10, 10, 10, 10}},
              {{0, 0, 10, 10}, {10, 10, 10, 10}}},
             {"a bridge over two", {{0, 0, 10, 10}, {12, 12, 10, 10}, {5, 5, 10, 10}}, {{0, 0, 22, 22}}},
             // The new area misses the first one, but its join with the second does not.
             {"a join that reaches further",
              {{0, 0, 10, 10}, {30, 0, 10, 40}, {8, 30, 30, 5}},
              {{0, 0, 40, 40}}},
             {"inside another", {{0, 0, 40, 40}, {10, 10, 5, 5}}, {{0, 0, 40, 40}}},
         }) {
        std::vector<Rect> areas;
        for (auto const& area : added)
            ASSERT_TRUE(add_disjoint(areas, area, 1'000'000)) << what;
        EXPECT_EQ(sorted(areas), sorted(joined)) << what;
    }
}

TEST(RepaintAreasTest, a_join_beyond_the_largest_area_gives_up) {
    std::vector<Rect> areas;
    ASSERT_TRUE(add_disjoint(areas, {0, 0, 10, 10}, 150));
    EXPECT_TRUE(add_disjoint(areas, {20, 0, 10, 10}, 150)) << "apart, each small enough";
    // The new area overlaps both others, so the box runs from x 0 to 30.
    EXPECT_FALSE(add_disjoint(areas, {5, 0, 20, 10}, 150)) << "joined: 300 pixels";
}

// Whatever comes in, the areas never overlap and cover every pixel that was added.
TEST(RepaintAreasTest, random_areas_end_disjoint_and_covering) {
    // A fixed seed repeats the same areas on each run, so a round that fails can be run again.
    std::mt19937 random(7);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int round = 0; round < 200; ++round) {
        std::vector<Rect> added;
        std::vector<Rect> areas;
        int const count = pick(1, 30);
        for (int i = 0; i < count; ++i) {
            // Areas are at least 1 by 1 and end by x 240 and y 160. Even one box around them all
            // has 38,400 pixels, far below the limit given.
            added.push_back({pick(0, 200), pick(0, 120), pick(1, 40), pick(1, 40)});
            ASSERT_TRUE(add_disjoint(areas, added.back(), 1'000'000));
        }
        for (std::size_t i = 0; i < areas.size(); ++i)
            for (std::size_t j = i + 1; j < areas.size(); ++j)
                ASSERT_FALSE(areas[i].colliderect(areas[j])) << "round " << round;
        // The parts can be summed because the loop above proved the areas disjoint; with overlaps,
        // a pixel counted twice could hide a missing one.
        for (auto const& area : added) {
            long long covered = 0;
            for (auto const& joined : areas)
                covered += area.clip(joined).area();
            ASSERT_EQ(covered, area.area()) << "round " << round;
        }
    }
}

} // namespace
} // namespace vorlix
