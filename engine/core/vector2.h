/*
 * Arithmetic on pairs of doubles, done by value and usable in constant expressions; += and -= go
 * through + and -, so each sum is written once.
 */
#pragma once

namespace vorlix {

// A position or size in pixels, with fractions.
struct Vector2 {
    double x = 0;
    double y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(double x, double y) : x(x), y(y) {}

    constexpr Vector2 operator+(Vector2 other) const { return {x + other.x, y + other.y}; }
    constexpr Vector2 operator-(Vector2 other) const { return {x - other.x, y - other.y}; }
    constexpr Vector2 operator*(double factor) const { return {x * factor, y * factor}; }
    constexpr Vector2 operator/(double divisor) const { return {x / divisor, y / divisor}; }
    constexpr Vector2& operator+=(Vector2 other) { return *this = *this + other; }
    constexpr Vector2& operator-=(Vector2 other) { return *this = *this - other; }
    // Compares both doubles exactly, with no tolerance: 0.1 + 0.2 does not equal 0.3.
    constexpr bool operator==(Vector2 const&) const = default;
};

} // namespace vorlix
