/*
 * Rectangle arithmetic in whole pixels: double arguments are truncated first, then added or
 * compared as ints.
 */
#include "engine/core/rect.h"

namespace vorlix {

namespace {
// Toward zero, as a double written into a rectangle.
int truncate(double value) {
    return static_cast<int>(value);
}
} // namespace

Rect Rect::from_doubles(double x, double y, double w, double h) {
    return {truncate(x), truncate(y), truncate(w), truncate(h)};
}

Rect Rect::move(double dx, double dy) const {
    return {x + truncate(dx), y + truncate(dy), w, h};
}

Rect Rect::inflate(double dw, double dh) const {
    int const iw = truncate(dw);
    int const ih = truncate(dh);
    // An amount of 3 moves the left edge out by 1 and the right by 2; -3 moves them in likewise.
    return {x - iw / 2, y - ih / 2, w + iw, h + ih};
}

bool Rect::collidepoint(double px, double py) const {
    int const ix = truncate(px);
    int const iy = truncate(py);
    return ix >= x && ix < x + w && iy >= y && iy < y + h;
}

} // namespace vorlix
