#pragma once

// A picture's pixels cut into spans, row by row, and drawn the way SDL draws a run-length
// encoded picture, with the same result pixel for pixel: transparent pixels stay as they
// are, opaque ones are copied and half-transparent ones blended. Unlike SDL's encoding,
// any part of the picture is reached without walking the rows above it or the whole
// width of a row, and the blending takes four or eight pixels at a time (engine/core/blend.h).

#include "engine/core/rect.h"

#include <cstdint>
#include <vector>

struct SDL_Surface;

namespace vorlix {

class PixelSpans {
public:
    // Whether spans of `picture` can draw onto `target`: both 32-bit, the picture's alpha
    // in its top byte, the same colour layout, and nothing but alpha in the target's top
    // byte. SDL's encoding has the same bounds.
    static bool suits(SDL_Surface const* picture, SDL_Surface const* target);

    explicit PixelSpans(SDL_Surface* picture);

    // Draws the part `area` of the picture (in picture pixels) with its top-left corner at
    // (x, y) on `target`, clipped to the picture and to the target's clip rectangle.
    void draw(SDL_Surface* target, Rect const& area, int x, int y) const;

    // How many spans the picture was cut into, for checks.
    std::size_t span_count() const { return m_spans.size(); }

private:
    struct Span {
        // Columns [start, end) of the row.
        std::int32_t start;
        std::int32_t end;
        // Where the span's pixels begin in m_pixels.
        std::uint32_t pixels;
        // Only opaque pixels: a plain copy.
        bool opaque;
    };

    int m_width;
    int m_height;
    // For each row (and one past the last), its first span.
    std::vector<std::uint32_t> m_first_span;
    std::vector<Span> m_spans;
    // The pixels of every span, one after another; transparent runs take no room.
    std::vector<std::uint32_t> m_pixels;
};

} // namespace vorlix
