#pragma once

// Pictures for drawing tests and ways to compare what was drawn.

#include "engine/core/surface.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vorlix::testing {

inline RefPtr<Surface> filled(int width, int height, Color color) {
    auto surface = Surface::create(width, height);
    surface->fill(color);
    return surface;
}

// A disc whose edge fades out, with fully transparent corners: real per-pixel alpha.
inline RefPtr<Surface> soft_disc(int size, Color color) {
    auto surface = filled(size, size, {0, 0, 0, 0});
    double const radius = size / 2.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double const distance = std::hypot(x + 0.5 - radius, y + 0.5 - radius);
            double const alpha = std::clamp((radius - distance) / (radius * 0.4), 0.0, 1.0);
            surface->fill_rect({x, y, 1, 1},
                               {color.r, color.g, color.b, static_cast<std::uint8_t>(alpha * 255)});
        }
    }
    return surface;
}

// Blending rounds; a unit or two either way is the same colour.
inline bool near(Color a, Color b) {
    constexpr int tolerance = 2;
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

inline std::string describe(Color color) {
    return "(" + std::to_string(color.r) + ", " + std::to_string(color.g) + ", " + std::to_string(color.b) +
           ", " + std::to_string(color.a) + ")";
}

// The first pixel where two surfaces of the same size differ, as text; empty when none.
inline std::string first_difference(Surface const& a, Surface const& b) {
    if (a.width() != b.width() || a.height() != b.height())
        return "sizes differ";
    SDL_LockSurface(a.sdl());
    SDL_LockSurface(b.sdl());
    std::string found;
    for (int y = 0; y < a.height() && found.empty(); ++y) {
        auto const* row_a = static_cast<Uint8 const*>(a.sdl()->pixels) + y * a.sdl()->pitch;
        auto const* row_b = static_cast<Uint8 const*>(b.sdl()->pixels) + y * b.sdl()->pitch;
        if (std::memcmp(row_a, row_b, static_cast<std::size_t>(a.width()) * 4) == 0)
            continue;
        for (int x = 0; x < a.width(); ++x) {
            if (std::memcmp(row_a + x * 4, row_b + x * 4, 4) != 0) {
                found = "at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
                break;
            }
        }
    }
    SDL_UnlockSurface(b.sdl());
    SDL_UnlockSurface(a.sdl());
    if (!found.empty()) {
        int x = 0, y = 0;
        std::sscanf(found.c_str(), "at (%d, %d)", &x, &y);
        found += ": " + describe(a.pixel(x, y)) + " against " + describe(b.pixel(x, y));
    }
    return found;
}

} // namespace vorlix::testing
