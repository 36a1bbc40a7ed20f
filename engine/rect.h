#pragma once

#include <compare>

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

    int right() const { return x + w; }
    int bottom() const { return y + h; }

    // A copy moved by the offsets.
    Rect move(double dx, double dy) const;
    // A copy grown by the amounts about the same centre.
    Rect inflate(double dw, double dh) const;
    // Overlap with positive area; shared edges and empty rectangles do not count.
    bool colliderect(Rect const& other) const;
    // Left and top edges are inside, right and bottom edges outside.
    bool collidepoint(double px, double py) const;
    // The smallest rectangle holding both.
    Rect union_with(Rect const& other) const;
    // The common part; empty (w or h 0) when they do not overlap.
    Rect clip(Rect const& other) const;
    bool empty() const { return w <= 0 || h <= 0; }
    long long area() const { return empty() ? 0 : static_cast<long long>(w) * h; }

    constexpr bool operator==(Rect const&) const = default;
};

} // namespace vorlix
