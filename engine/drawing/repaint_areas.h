#pragma once

// Joining the areas a partial repaint must paint into rectangles that never overlap, so
// that no pixel is painted, and blended over, twice.

#include "engine/core/rect.h"

#include <vector>

namespace vorlix {

// Adds `area` to a set of areas that never overlap, joining it with every area it
// overlaps, and with areas it touches when the joined rectangle wastes nothing. False,
// and the set left incomplete, as soon as one area grows beyond `max_area`: crowded
// areas snowball into boxes that cover nearly the whole window.
bool add_disjoint(std::vector<Rect>& areas, Rect area, long long max_area);

} // namespace vorlix
