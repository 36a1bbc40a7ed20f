#include "engine/core/blend.h"

#ifdef VORLIX_X86
#include <immintrin.h>
#endif
#ifdef VORLIX_WASM_SIMD
#include <wasm_simd128.h>
#endif

namespace vorlix {

namespace {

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
        blend_pixels_scalar(target, source, count);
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

#endif

#ifdef VORLIX_WASM_SIMD

// blend4 in WebAssembly's vectors, lane for lane the same arithmetic, written for what V8
// makes of it: the alpha tests compare bytes (a byte compare and a lane's sign bit are one
// instruction each, where a 32-bit test of the alpha takes four), and the weights are
// shuffled out of the green-alpha lanes (clang would turn a shift and an or into a slow
// 32-bit multiply). `opaque_bytes` and `clear_bytes` are the source's bytes compared with
// 255 and with 0; only each pixel's alpha byte counts. Its andnot keeps what the second
// operand does not mask, the other way round from SSE's.
v128_t blend4_simd128(v128_t source, v128_t target, v128_t opaque_bytes, v128_t clear_bytes) {
    v128_t const low_bytes = wasm_i16x8_splat(0x00ff);
    v128_t const source_high = wasm_u16x8_shr(source, 8);
    v128_t const weight = wasm_i16x8_shuffle(source_high, source_high, 1, 1, 3, 3, 5, 5, 7, 7);
    v128_t const remainder = wasm_i16x8_sub(wasm_i16x8_splat(256), weight);

    v128_t const rb =
        wasm_u16x8_shr(wasm_i16x8_add(wasm_i16x8_mul(wasm_v128_and(target, low_bytes), remainder),
                                      wasm_i16x8_mul(wasm_v128_and(source, low_bytes), weight)),
                       8);
    v128_t const ga = wasm_v128_andnot(wasm_i16x8_add(wasm_i16x8_mul(wasm_u16x8_shr(target, 8), remainder),
                                                      wasm_i16x8_mul(source_high, weight)),
                                       low_bytes);
    v128_t const blended =
        wasm_v128_or(wasm_v128_or(rb, ga), wasm_i32x4_splat(static_cast<int>(0xff000000u)));

    // The alpha byte's comparison spread over its pixel.
    v128_t const opaque = wasm_i32x4_shr(opaque_bytes, 24);
    v128_t const clear = wasm_i32x4_shr(clear_bytes, 24);
    return wasm_v128_bitselect(target, wasm_v128_bitselect(source, blended, opaque), clear);
}

v128_t opaque_bytes(v128_t pixels) {
    return wasm_i8x16_eq(pixels, wasm_i8x16_splat(-1));
}

v128_t clear_bytes(v128_t pixels) {
    return wasm_i8x16_eq(pixels, wasm_i8x16_splat(0));
}

// Whether every pixel's alpha byte compared true: a 32-bit lane's sign bit is its alpha's.
bool every_alpha(v128_t bytes) {
    return wasm_i32x4_bitmask(bytes) == 0xf;
}

#endif

using Kernel = void (*)(std::uint32_t*, std::uint32_t const*, int);

Kernel kernel_of(BlendKernel kernel) {
    switch (kernel) {
#ifdef VORLIX_X86
    case BlendKernel::sse2:
        return blend_pixels_sse2;
    case BlendKernel::avx2:
        return blend_pixels_avx2;
#endif
#ifdef VORLIX_WASM_SIMD
    case BlendKernel::simd128:
        return blend_pixels_simd128;
#endif
    default:
        return blend_pixels_scalar;
    }
}

Kernel fastest_kernel() {
    static Kernel const kernel = kernel_of(blend_kernels().back());
    return kernel;
}

} // namespace

std::uint32_t blend_pixel(std::uint32_t source, std::uint32_t target) {
    std::uint32_t const alpha = source >> 24;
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
#ifdef VORLIX_WASM_SIMD
        found.push_back(BlendKernel::simd128);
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

void blend_pixels_scalar(std::uint32_t* target, std::uint32_t const* source, int count) {
    for (int i = 0; i < count; ++i)
        target[i] = blend_pixel(source[i], target[i]);
}

#ifdef VORLIX_X86

void blend_pixels_sse2(std::uint32_t* target, std::uint32_t const* source, int count) {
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
    blend_pixels_scalar(target + i, source + i, count - i);
}

__attribute__((target("avx2"))) void blend_pixels_avx2(std::uint32_t* target, std::uint32_t const* source,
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

#ifdef VORLIX_WASM_SIMD

void blend_pixels_simd128(std::uint32_t* target, std::uint32_t const* source, int count) {
    if (count < 4) {
        blend_pixels_scalar(target, source, count);
        return;
    }
    // As the AVX2 kernel: a run that is not whole steps of four ends with a step that
    // overlaps the one before, blended from the target as it was and stored last.
    int const whole = count & ~3;
    std::uint32_t* const tail_to = target + count - 4;
    v128_t tail = wasm_i32x4_splat(0);
    if (whole != count) {
        v128_t const s = wasm_v128_load(source + count - 4);
        tail = blend4_simd128(s, wasm_v128_load(tail_to), opaque_bytes(s), clear_bytes(s));
    }
    for (int i = 0; i < whole; i += 4) {
        v128_t const s = wasm_v128_load(source + i);
        // Whole steps of opaque or clear pixels need no arithmetic.
        v128_t const opaque = opaque_bytes(s);
        if (every_alpha(opaque)) {
            wasm_v128_store(target + i, s);
            continue;
        }
        v128_t const clear = clear_bytes(s);
        if (every_alpha(clear))
            continue;
        wasm_v128_store(target + i, blend4_simd128(s, wasm_v128_load(target + i), opaque, clear));
    }
    if (whole != count)
        wasm_v128_store(tail_to, tail);
}

#endif

std::uint32_t over_pixel(std::uint32_t source, std::uint32_t target) {
    std::uint32_t const sa = source >> 24;
    if (sa == 0)
        return target;
    std::uint32_t const ta = target >> 24;
    if (sa == 255 || ta == 0)
        return source;
    // The target's share is what the source lets through.
    std::uint32_t const below = ta * (255 - sa);
    std::uint32_t const total = sa * 255 + below;
    std::uint32_t result = ((total + 127) / 255) << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        std::uint32_t const sc = (source >> shift) & 0xFF;
        std::uint32_t const tc = (target >> shift) & 0xFF;
        result |= ((sc * sa * 255 + tc * below + total / 2) / total) << shift;
    }
    return result;
}

void over_pixels(std::uint32_t* target, std::uint32_t const* source, int count, std::uint32_t weight) {
    for (int i = 0; i < count; ++i) {
        std::uint32_t const alpha = ((source[i] >> 24) * weight) >> 8;
        target[i] = over_pixel((alpha << 24) | (source[i] & 0x00FFFFFFu), target[i]);
    }
}

} // namespace vorlix
