#pragma once

#include <algorithm>

namespace vorlix {

// A whole-pixel rectangle. Doubles written into it lose their fraction toward zero.
struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    constexpr Rect() = default;
    constexpr Rect(int x, int y, int w, int h) : x(x), y(y), w(w), h(h) {}
    static Rect from_doubles(double x, double y, double w, double h);

    constexpr int right() const { return x + w; }
    constexpr int bottom() const { return y + h; }

    // A copy moved by the offsets.
    Rect move(double dx, double dy) const;
    // A copy grown by the amounts about the same centre (half of each amount on either
    // side; an odd amount puts the extra pixel on the right or bottom).
    Rect inflate(double dw, double dh) const;
    // Overlap with positive area; shared edges and empty rectangles do not count. A
    // rectangle of negative size counts as its mirror image.
    constexpr bool colliderect(Rect const& other) const {
        if (w == 0 || h == 0 || other.w == 0 || other.h == 0)
            return false;
        return std::min(x, x + w) < std::max(other.x, other.x + other.w) &&
               std::min(y, y + h) < std::max(other.y, other.y + other.h) &&
               std::max(x, x + w) > std::min(other.x, other.x + other.w) &&
               std::max(y, y + h) > std::min(other.y, other.y + other.h);
    }
    // Left and top edges are inside, right and bottom edges outside.
    bool collidepoint(double px, double py) const;
    // The smallest rectangle holding both; an empty one adds nothing.
    constexpr Rect union_with(Rect const& other) const {
        if (other.empty())
            return *this;
        if (empty())
            return other;
        int const left = std::min(x, other.x);
        int const top = std::min(y, other.y);
        return {left, top, std::max(right(), other.right()) - left, std::max(bottom(), other.bottom()) - top};
    }
    // The common part; empty (w and h 0) when they do not overlap.
    constexpr Rect clip(Rect const& other) const {
        int const left = std::max(x, other.x);
        int const top = std::max(y, other.y);
        int const r = std::min(right(), other.right());
        int const b = std::min(bottom(), other.bottom());
        if (r <= left || b <= top)
            return {left, top, 0, 0};
        return {left, top, r - left, b - top};
    }
    constexpr bool empty() const { return w <= 0 || h <= 0; }
    constexpr long long area() const { return empty() ? 0 : static_cast<long long>(w) * h; }

    constexpr bool operator==(Rect const&) const = default;
};

} // namespace vorlix
