/*
 * Grows the new area by swallowing those it should join, and adds it once a whole pass joins
 * nothing.
 */
#include "engine/drawing/repaint_areas.h"

namespace vorlix {

namespace {

// Whether two rectangles of positive size overlap or share some of an edge.
bool meet(Rect const& a, Rect const& b) {
    return a.x <= b.right() && b.x <= a.right() && a.y <= b.bottom() && b.y <= a.bottom();
}

bool overlap(Rect const& a, Rect const& b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

} // namespace

bool add_disjoint(std::vector<Rect>& areas, Rect area, long long max_area) {
    bool joined = true;
    while (joined) {
        joined = false;
        for (std::size_t i = 0; i < areas.size();) {
            Rect const other = areas[i];
            if (meet(area, other)) {
                Rect const both = area.union_with(other);
                // Two 10x10 squares side by side make a 20x10 box, 200 pixels for 200, and join;
                // with one shifted down by 5 the box is 20x15, 300 for 200, and they stay apart.
                if (overlap(area, other) || both.area() <= area.area() + other.area()) {
                    area = both;
                    if (area.area() > max_area)
                        return false;
                    // The last area fills the gap, so `i` stays put to test it next. Another pass
                    // follows, because the grown area may now meet areas already passed over.
                    areas[i] = areas.back();
                    areas.pop_back();
                    joined = true;
                    continue;
                }
            }
            ++i;
        }
    }
    areas.push_back(area);
    return true;
}

} // namespace vorlix
