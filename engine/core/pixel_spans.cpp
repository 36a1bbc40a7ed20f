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

// SDL blends in 32-bit arithmetic that wraps, two colours at once. Each lane's product
// v * alpha (alpha < 256, in both halves of the lane) is made from 16-bit products so
// that it wraps exactly as SDL's does.
__m128i times_alpha(__m128i value, __m128i alpha16) {
    __m128i const low = _mm_mullo_epi16(value, alpha16);
    __m128i const carry = _mm_slli_epi32(_mm_mulhi_epu16(value, alpha16), 16);
    return _mm_add_epi32(low, carry);
}

__m128i blend4(__m128i source, __m128i target) {
    __m128i const red_blue = _mm_set1_epi32(0x00ff00ff);
    __m128i const green = _mm_set1_epi32(0x0000ff00);
    __m128i const alpha = _mm_srli_epi32(source, 24);
    __m128i const alpha16 = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));

    __m128i rb = _mm_and_si128(target, red_blue);
    __m128i step = times_alpha(_mm_sub_epi32(_mm_and_si128(source, red_blue), rb), alpha16);
    rb = _mm_and_si128(_mm_add_epi32(rb, _mm_srli_epi32(step, 8)), red_blue);
    __m128i g = _mm_and_si128(target, green);
    step = times_alpha(_mm_sub_epi32(_mm_and_si128(source, green), g), alpha16);
    g = _mm_and_si128(_mm_add_epi32(g, _mm_srli_epi32(step, 8)), green);
    __m128i blended = _mm_or_si128(_mm_or_si128(rb, g), _mm_set1_epi32(static_cast<int>(0xff000000u)));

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

__attribute__((target("avx2"))) __m256i times_alpha8(__m256i value, __m256i alpha16) {
    __m256i const low = _mm256_mullo_epi16(value, alpha16);
    __m256i const carry = _mm256_slli_epi32(_mm256_mulhi_epu16(value, alpha16), 16);
    return _mm256_add_epi32(low, carry);
}

__attribute__((target("avx2"))) __m256i blend8(__m256i source, __m256i target) {
    __m256i const red_blue = _mm256_set1_epi32(0x00ff00ff);
    __m256i const green = _mm256_set1_epi32(0x0000ff00);
    __m256i const alpha = _mm256_srli_epi32(source, 24);
    __m256i const alpha16 = _mm256_or_si256(alpha, _mm256_slli_epi32(alpha, 16));

    __m256i rb = _mm256_and_si256(target, red_blue);
    __m256i step = times_alpha8(_mm256_sub_epi32(_mm256_and_si256(source, red_blue), rb), alpha16);
    rb = _mm256_and_si256(_mm256_add_epi32(rb, _mm256_srli_epi32(step, 8)), red_blue);
    __m256i g = _mm256_and_si256(target, green);
    step = times_alpha8(_mm256_sub_epi32(_mm256_and_si256(source, green), g), alpha16);
    g = _mm256_and_si256(_mm256_add_epi32(g, _mm256_srli_epi32(step, 8)), green);
    __m256i blended =
        _mm256_or_si256(_mm256_or_si256(rb, g), _mm256_set1_epi32(static_cast<int>(0xff000000u)));

    __m256i const opaque = _mm256_cmpeq_epi32(alpha, _mm256_set1_epi32(255));
    __m256i const clear = _mm256_cmpeq_epi32(alpha, _mm256_setzero_si256());
    blended = _mm256_blendv_epi8(blended, source, opaque);
    return _mm256_blendv_epi8(blended, target, clear);
}

__attribute__((target("avx2"))) void blend_avx2(std::uint32_t* target, std::uint32_t const* source,
                                                int count) {
    int i = 0;
    for (; i + 8 <= count; i += 8) {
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
    if (i == count)
        return;
    // The last few pixels in one masked step: most spans are short (a sprite's soft edge).
    __m256i const lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i const mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(count - i), lanes);
    auto const* from = reinterpret_cast<int const*>(source + i);
    auto* to = reinterpret_cast<int*>(target + i);
    _mm256_maskstore_epi32(to, mask,
                           blend8(_mm256_maskload_epi32(from, mask), _mm256_maskload_epi32(to, mask)));
}

#endif

using Kernel = void (*)(std::uint32_t*, std::uint32_t const*, int);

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

    Kernel const blend = fastest_kernel();
    SDL_LockSurface(target);
    auto* rows = static_cast<std::uint8_t*>(target->pixels);
    for (int row = 0; row < to.h; ++row) {
        // The target pixel under picture column `left`.
        auto* line =
            reinterpret_cast<std::uint32_t*>(rows + static_cast<std::ptrdiff_t>(to.y + row) * target->pitch) +
            to.x;
        auto const first = m_spans.begin() + m_first_span[static_cast<std::size_t>(top + row)];
        auto const last = m_spans.begin() + m_first_span[static_cast<std::size_t>(top + row) + 1];
        auto span = first;
        // Wide pictures have many spans a row; a small part of one should not walk them all.
        if (last - first > 8)
            span = std::partition_point(first, last, [left](Span const& s) { return s.end <= left; });
        for (; span != last && span->start < right; ++span) {
            int const from = std::max(span->start, left);
            int const until = std::min(span->end, right);
            if (from >= until)
                continue;
            std::uint32_t const* pixels = m_pixels.data() + span->pixels + (from - span->start);
            if (span->opaque)
                std::memcpy(line + (from - left), pixels, static_cast<std::size_t>(until - from) * 4);
            else
                blend(line + (from - left), pixels, until - from);
        }
    }
    SDL_UnlockSurface(target);
}

} // namespace vorlix
