/*
 * Holds a colour as four bytes, opaque black unless told otherwise.
 */
#pragma once

#include <cstdint>

namespace vorlix {

struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;

    constexpr bool operator==(Color const&) const = default;
};

} // namespace vorlix
