#include "engine/core/pixel_spans.h"

#include <SDL.h>
#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VORLIX_X86 1
#endif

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

void blend_scalar(std::uint32_t* target, std::uint32_t const* source, int count) {
    for (int i = 0; i < count; ++i)
        target[i] = blend_pixel(source[i], target[i]);
}

#ifdef VORLIX_X86

// SDL's wrapping 32-bit arithmetic comes to t + floor(a * (s - t) / 256) in each channel
// (no carry or borrow crosses a channel: the blue term added to red's stays below one),
// which is ((256 - a) * t + a * s) >> 8. Every product and sum fits in 16 bits, so each
// channel takes a 16-bit lane: red and blue in place, green and alpha shifted down a byte.
__m128i blend4(__m128i source, __m128i target) {
    __m128i const low_bytes = _mm_set1_epi16(0x00ff);
    __m128i const alpha = _mm_srli_epi32(source, 24);
    __m128i const weight = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
    __m128i const remainder = _mm_sub_epi16(_mm_set1_epi16(256), weight);

    __m128i const rb =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(target, low_bytes), remainder),
                                     _mm_mullo_epi16(_mm_and_si128(source, low_bytes), weight)),
                       8);
    __m128i const ga =
        _mm_andnot_si128(low_bytes, _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(target, 8), remainder),
                                                  _mm_mullo_epi16(_mm_srli_epi16(source, 8), weight)));
    __m128i blended = _mm_or_si128(_mm_or_si128(rb, ga), _mm_set1_epi32(static_cast<int>(0xff000000u)));

    __m128i const opaque = _mm_cmpeq_epi32(alpha, _mm_set1_epi32(255));
    __m128i const clear = _mm_cmpeq_epi32(alpha, _mm_setzero_si128());
    blended = _mm_or_si128(_mm_and_si128(opaque, source), _mm_andnot_si128(opaque, blended));
    return _mm_or_si128(_mm_and_si128(clear, target), _mm_andnot_si128(clear, blended));
}

void blend_sse2(std::uint32_t* target, std::uint32_t const* source, int count) {
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i const s = _mm_loadu_si128(reinterpret_cast<__m128i const*>(source + i));
        __m128i const alpha = _mm_srli_epi32(s, 24);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_set1_epi32(255))) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), s);
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) == 0xffff)
            continue;
        __m128i const d = _mm_loadu_si128(reinterpret_cast<__m128i*>(target + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), blend4(s, d));
    }
    blend_scalar(target + i, source + i, count - i);
}

// blend4, eight pixels at a time; the weights come from the alpha bytes in one shuffle.
__attribute__((target("avx2"))) __m256i blend8(__m256i source, __m256i target) {
    __m256i const low_bytes = _mm256_set1_epi16(0x00ff);
    __m256i const alpha_to_both_halves =
        _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1, 3, -1, 3, -1, 7, -1, 7,
                         -1, 11, -1, 11, -1, 15, -1, 15, -1);
    __m256i const weight = _mm256_shuffle_epi8(source, alpha_to_both_halves);
    __m256i const remainder = _mm256_sub_epi16(_mm256_set1_epi16(256), weight);

    __m256i const rb =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(target, low_bytes), remainder),
                                           _mm256_mullo_epi16(_mm256_and_si256(source, low_bytes), weight)),
                          8);
    __m256i const ga = _mm256_andnot_si256(
        low_bytes, _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(target, 8), remainder),
                                    _mm256_mullo_epi16(_mm256_srli_epi16(source, 8), weight)));
    __m256i blended =
        _mm256_or_si256(_mm256_or_si256(rb, ga), _mm256_set1_epi32(static_cast<int>(0xff000000u)));

    __m256i const alpha = _mm256_srli_epi32(source, 24);
    __m256i const opaque = _mm256_cmpeq_epi32(alpha, _mm256_set1_epi32(255));
    __m256i const clear = _mm256_cmpeq_epi32(alpha, _mm256_setzero_si256());
    blended = _mm256_blendv_epi8(blended, source, opaque);
    return _mm256_blendv_epi8(blended, target, clear);
}

// Fewer than eight pixels, for the AVX2 kernel.
__attribute__((target("avx2"))) void blend_short(std::uint32_t* target, std::uint32_t const* source,
                                                 int count) {
    if (count < 4) {
        blend_scalar(target, source, count);
        return;
    }
    // Four to seven pixels: the first four and the last four, which may overlap. Both are
    // blended from the target as it was, so the pixels in both come out the same.
    auto* const head_to = reinterpret_cast<__m128i*>(target);
    auto* const tail_to = reinterpret_cast<__m128i*>(target + count - 4);
    __m128i const head =
        blend4(_mm_loadu_si128(reinterpret_cast<__m128i const*>(source)), _mm_loadu_si128(head_to));
    __m128i const tail = blend4(_mm_loadu_si128(reinterpret_cast<__m128i const*>(source + count - 4)),
                                _mm_loadu_si128(tail_to));
    _mm_storeu_si128(head_to, head);
    _mm_storeu_si128(tail_to, tail);
}

__attribute__((target("avx2"))) void blend_avx2(std::uint32_t* target, std::uint32_t const* source,
                                                int count) {
    if (count < 8) {
        // Most spans are a few pixels of a sprite's soft edge.
        blend_short(target, source, count);
        return;
    }
    // A run that is not whole steps of eight ends with a step that overlaps the one before:
    // it is blended from the target as it was before that step wrote it, and stored last.
    // Masked loads and stores would save that step, but on some processors (AMD's) a
    // masked store costs more than the step.
    int const whole = count & ~7;
    auto* const tail_to = reinterpret_cast<__m256i*>(target + count - 8);
    __m256i tail{};
    if (whole != count)
        tail = blend8(_mm256_loadu_si256(reinterpret_cast<__m256i const*>(source + count - 8)),
                      _mm256_loadu_si256(tail_to));
    for (int i = 0; i < whole; i += 8) {
        __m256i const s = _mm256_loadu_si256(reinterpret_cast<__m256i const*>(source + i));
        // A sprite's inside is mostly opaque and its corners clear: whole steps of either
        // need no arithmetic.
        __m256i const alpha = _mm256_srli_epi32(s, 24);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, _mm256_set1_epi32(255))) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i), s);
            continue;
        }
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, _mm256_setzero_si256())) == -1)
            continue;
        __m256i const d = _mm256_loadu_si256(reinterpret_cast<__m256i*>(target + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i), blend8(s, d));
    }
    if (whole != count)
        _mm256_storeu_si256(tail_to, tail);
}

#endif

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

Kernel kernel_of(BlendKernel kernel) {
    switch (kernel) {
#ifdef VORLIX_X86
    case BlendKernel::sse2:
        return blend_sse2;
    case BlendKernel::avx2:
        return blend_avx2;
#endif
    default:
        return blend_scalar;
    }
}

Kernel fastest_kernel() {
    static Kernel const kernel = kernel_of(blend_kernels().back());
    return kernel;
}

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
    walk_rows<blend_scalar>(rows, first_span, spans, pixels);
}

#ifdef VORLIX_X86
template <typename Span>
void walk_sse2(Rows const& rows, std::uint32_t const* first_span, Span const* spans,
               std::uint32_t const* pixels) {
    walk_rows<blend_sse2>(rows, first_span, spans, pixels);
}

template <typename Span>
__attribute__((target("avx2"))) void walk_avx2(Rows const& rows, std::uint32_t const* first_span,
                                               Span const* spans, std::uint32_t const* pixels) {
    walk_rows<blend_avx2>(rows, first_span, spans, pixels);
}
#endif

} // namespace

std::uint32_t blend_pixel(std::uint32_t source, std::uint32_t target) {
    std::uint32_t const alpha = alpha_of(source);
    if (alpha == 255)
        return source;
    if (alpha == 0)
        return target;
    std::uint32_t rb = target & 0xff00ff;
    rb = (rb + (((source & 0xff00ff) - rb) * alpha >> 8)) & 0xff00ff;
    std::uint32_t g = target & 0xff00;
    g = (g + (((source & 0xff00) - g) * alpha >> 8)) & 0xff00;
    return rb | g | 0xff000000u;
}

std::vector<BlendKernel> const& blend_kernels() {
    static std::vector<BlendKernel> const kernels = [] {
        std::vector<BlendKernel> found{BlendKernel::scalar};
#ifdef VORLIX_X86
        found.push_back(BlendKernel::sse2);
        if (__builtin_cpu_supports("avx2"))
            found.push_back(BlendKernel::avx2);
#endif
        return found;
    }();
    return kernels;
}

void blend_pixels(std::uint32_t* target, std::uint32_t const* source, int count) {
    fastest_kernel()(target, source, count);
}

void blend_pixels(BlendKernel kernel, std::uint32_t* target, std::uint32_t const* source, int count) {
    kernel_of(kernel)(target, source, count);
}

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
    default:
        walk_scalar(rows, m_first_span.data(), m_spans.data(), m_pixels.data());
    }
    SDL_UnlockSurface(target);
}

} // namespace vorlix
