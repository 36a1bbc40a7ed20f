/*
 * Integer rectangle geometry: fractional inputs are cut to whole pixels first, and each operation
 * returns a new value, leaving its operands unchanged.
 */
#include "engine/rect.h"

#include <algorithm>

namespace vorlix {

namespace {
// 2.7 gives 2 and -2.7 gives -2; a value beyond int's range is undefined behaviour.
int truncate(double value) {
    return static_cast<int>(value);
}
} // namespace

Rect Rect::from_doubles(double x, double y, double w, double h) {
    return {truncate(x), truncate(y), truncate(w), truncate(h)};
}

Rect Rect::move(double dx, double dy) const {
    // The offset is cut before it is added: from x = 5, a dx of -0.5 stays at 5, where cutting the
    // sum 4.5 would give 4.
    return {x + truncate(dx), y + truncate(dy), w, h};
}

Rect Rect::inflate(double dw, double dh) const {
    int const iw = truncate(dw);
    int const ih = truncate(dh);
    // An odd amount puts its extra pixel on the right or bottom: dw = 5 moves the left edge by 2
    // and the right by 3.
    return {x - iw / 2, y - ih / 2, w + iw, h + ih};
}

bool Rect::colliderect(Rect const& other) const {
    // Without this test, a zero-width rectangle strictly inside another would pass the comparisons
    // below.
    if (w == 0 || h == 0 || other.w == 0 || other.h == 0)
        return false;
    // Written with min/max so that rectangles of negative size behave like their mirror.
    return std::min(x, x + w) < std::max(other.x, other.x + other.w) &&
           std::min(y, y + h) < std::max(other.y, other.y + other.h) &&
           std::max(x, x + w) > std::min(other.x, other.x + other.w) &&
           std::max(y, y + h) > std::min(other.y, other.y + other.h);
}

bool Rect::collidepoint(double px, double py) const {
    int const ix = truncate(px);
    int const iy = truncate(py);
    return ix >= x && ix < x + w && iy >= y && iy < y + h;
}

Rect Rect::union_with(Rect const& other) const {
    // An empty rectangle must not stretch the result to its position; when both are empty, this
    // one is returned.
    if (other.empty())
        return *this;
    if (empty())
        return other;
    int const left = std::min(x, other.x);
    int const top = std::min(y, other.y);
    return {left, top, std::max(right(), other.right()) - left, std::max(bottom(), other.bottom()) - top};
}

Rect Rect::clip(Rect const& other) const {
    int const left = std::max(x, other.x);
    int const top = std::max(y, other.y);
    int const r = std::min(right(), other.right());
    int const b = std::min(bottom(), other.bottom());
    // Spans 0..4 and 6..9 give left = 6 and r = 4, so a gap shows as r below left.
    if (r <= left || b <= top)
        return {left, top, 0, 0};
    return {left, top, r - left, b - top};
}

} // namespace vorlix
