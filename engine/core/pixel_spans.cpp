#include "engine/core/pixel_spans.h"

#include "engine/core/blend.h"

#include <SDL.h>
#include <algorithm>
#include <cstring>

namespace vorlix {

namespace {

// Setting up a span costs about as much as blending a few dozen pixels, eight at a time,
// so a sprite's row is mostly one span. A transparent gap this long ends a span:
// skipping it is cheaper than blending over it.
constexpr int gap_to_split = 32;
// An opaque run this long is copied on its own; a shorter one is blended with its
// neighbours (a blend of an opaque pixel gives the source pixel).
constexpr int run_to_copy = 64;

std::uint32_t alpha_of(std::uint32_t pixel) {
    return pixel >> 24;
}

using Kernel = void (*)(std::uint32_t*, std::uint32_t const*, int);

// A part of a picture to draw: `count` target rows from `first` (the pixel under picture
// column `left` of picture row `top`), and the picture's columns [left, right).
struct Rows {
    std::uint8_t* first;
    std::ptrdiff_t pitch;
    int count;
    int top;
    int left;
    int right;
};

// The rows of a picture's part, span by span, with the kernel called directly: most spans
// are a few pixels of soft edge, where a call through a pointer is a real part of the cost.
template <Kernel blend, typename Span>
[[gnu::always_inline]] inline void walk_rows(Rows const& rows, std::uint32_t const* first_span,
                                             Span const* spans, std::uint32_t const* pixels) {
    std::uint8_t* at = rows.first;
    for (int row = 0; row < rows.count; ++row, at += rows.pitch) {
        // The target pixel under picture column `left`.
        auto* const line = reinterpret_cast<std::uint32_t*>(at);
        Span const* span = spans + first_span[rows.top + row];
        Span const* const last = spans + first_span[rows.top + row + 1];
        // Wide pictures have many spans a row; a small part of one should not walk them all.
        if (last - span > 8)
            span =
                std::partition_point(span, last, [left = rows.left](Span const& s) { return s.end <= left; });
        for (; span != last && span->start < rows.right; ++span) {
            int const from = std::max(span->start, rows.left);
            int const until = std::min(span->end, rows.right);
            if (from >= until)
                continue;
            std::uint32_t const* source = pixels + span->pixels + (from - span->start);
            if (span->opaque)
                std::memcpy(line + (from - rows.left), source, static_cast<std::size_t>(until - from) * 4);
            else
                blend(line + (from - rows.left), source, until - from);
        }
    }
}

template <typename Span>
void walk_scalar(Rows const& rows, std::uint32_t const* first_span, Span const* spans,
                 std::uint32_t const* pixels) {
    walk_rows<blend_pixels_scalar>(rows, first_span, spans, pixels);
}

#ifdef VORLIX_X86
template <typename Span>
void walk_sse2(Rows const& rows, std::uint32_t const* first_span, Span const* spans,
               std::uint32_t const* pixels) {
    walk_rows<blend_pixels_sse2>(rows, first_span, spans, pixels);
}

template <typename Span>
__attribute__((target("avx2"))) void walk_avx2(Rows const& rows, std::uint32_t const* first_span,
                                               Span const* spans, std::uint32_t const* pixels) {
    walk_rows<blend_pixels_avx2>(rows, first_span, spans, pixels);
}
#endif

#ifdef VORLIX_WASM_SIMD
template <typename Span>
void walk_simd128(Rows const& rows, std::uint32_t const* first_span, Span const* spans,
                  std::uint32_t const* pixels) {
    walk_rows<blend_pixels_simd128>(rows, first_span, spans, pixels);
}
#endif

} // namespace

bool PixelSpans::suits(SDL_Surface const* picture, SDL_Surface const* target) {
    SDL_PixelFormat const& from = *picture->format;
    SDL_PixelFormat const& to = *target->format;
    return from.BytesPerPixel == 4 && to.BytesPerPixel == 4 && from.Amask == 0xff000000u &&
           from.Rmask == to.Rmask && from.Gmask == to.Gmask && from.Bmask == to.Bmask &&
           (to.Rmask | to.Gmask | to.Bmask) == 0x00ffffffu;
}

PixelSpans::PixelSpans(SDL_Surface* picture) : m_width(picture->w), m_height(picture->h) {
    SDL_LockSurface(picture);
    m_first_span.reserve(static_cast<std::size_t>(m_height) + 1);
    for (int y = 0; y < m_height; ++y) {
        m_first_span.push_back(static_cast<std::uint32_t>(m_spans.size()));
        auto const* row =
            reinterpret_cast<std::uint32_t const*>(static_cast<std::uint8_t const*>(picture->pixels) +
                                                   static_cast<std::ptrdiff_t>(y) * picture->pitch);
        auto emit = [&](int start, int end, bool opaque) {
            if (start >= end)
                return;
            m_spans.push_back({start, end, static_cast<std::uint32_t>(m_pixels.size()), opaque});
            m_pixels.insert(m_pixels.end(), row + start, row + end);
        };
        int x = 0;
        while (x < m_width) {
            while (x < m_width && alpha_of(row[x]) == 0)
                ++x;
            if (x == m_width)
                break;
            // A stretch of pixels to draw, ended by a long transparent gap.
            int const start = x;
            int end = x;
            while (x < m_width) {
                if (alpha_of(row[x]) != 0) {
                    end = ++x;
                    continue;
                }
                int gap = x;
                while (gap < m_width && alpha_of(row[gap]) == 0)
                    ++gap;
                if (gap == m_width || gap - x >= gap_to_split)
                    break;
                x = gap;
            }
            // Long opaque runs inside it are copied, the rest blended.
            int blended_from = start;
            for (int i = start; i < end;) {
                if (alpha_of(row[i]) != 255) {
                    ++i;
                    continue;
                }
                int run = i;
                while (run < end && alpha_of(row[run]) == 255)
                    ++run;
                if (run - i >= run_to_copy) {
                    emit(blended_from, i, false);
                    emit(i, run, true);
                    blended_from = run;
                }
                i = run;
            }
            emit(blended_from, end, false);
        }
    }
    m_first_span.push_back(static_cast<std::uint32_t>(m_spans.size()));
    SDL_UnlockSurface(picture);
}

void PixelSpans::draw(SDL_Surface* target, Rect const& area, int x, int y) const {
    // Clipped as SDL_BlitSurface clips: to the picture, then to the target's clip rectangle,
    // keeping picture and target in step.
    Rect const visible = area.clip({0, 0, m_width, m_height});
    if (visible.empty())
        return;
    int const shift_x = x - area.x;
    int const shift_y = y - area.y;
    SDL_Rect const& clip = target->clip_rect;
    Rect const to = visible.move(shift_x, shift_y).clip({clip.x, clip.y, clip.w, clip.h});
    if (to.empty())
        return;
    int const left = to.x - shift_x;
    int const right = left + to.w;
    int const top = to.y - shift_y;

    SDL_LockSurface(target);
    Rows const rows{static_cast<std::uint8_t*>(target->pixels) +
                        static_cast<std::ptrdiff_t>(to.y) * target->pitch +
                        static_cast<std::ptrdiff_t>(to.x) * 4,
                    target->pitch,
                    to.h,
                    top,
                    left,
                    right};
    switch (blend_kernels().back()) {
#ifdef VORLIX_X86
    case BlendKernel::avx2:
        walk_avx2(rows, m_first_span.data(), m_spans.data(), m_pixels.data());
        break;
    case BlendKernel::sse2:
        walk_sse2(rows, m_first_span.data(), m_spans.data(), m_pixels.data());
        break;
#endif
#ifdef VORLIX_WASM_SIMD
    case BlendKernel::simd128:
        walk_simd128(rows, m_first_span.data(), m_spans.data(), m_pixels.data());
        break;
#endif
    default:
        walk_scalar(rows, m_first_span.data(), m_spans.data(), m_pixels.data());
    }
    SDL_UnlockSurface(target);
}

} // namespace vorlix
