#pragma once

// How one pixel goes over another: the two blends the engine has, on 32-bit words
// 0xAARRGGBB with straight (not premultiplied) alpha. They are two operations, not one
// written twice:
//
// - blend_pixel is SDL's blend, which every picture drawn into the window takes. The
//   target is taken as opaque and comes out opaque, and the colours move by
//   (source - target) * alpha / 256, rounded down: SDL's own blits give the same result
//   bit for bit, which the drawing tests compare.
// - over_pixel is "over" for a target that may be transparent itself, as the effects
//   build their pictures before those are drawn: the alphas add up, and each colour is
//   weighed by how much of the result it covers, so a half-transparent pixel laid on a
//   transparent one keeps its colour where blend_pixel would darken it towards the
//   target's (black). It divides exactly, so even on an opaque target it rounds otherwise.

#include <cstdint>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#define VORLIX_X86 1
#endif
// WebAssembly has one vector width and no run-time choice: a module that holds vector
// instructions needs them to load at all, so the build's flag (-msimd128) decides.
#if defined(__wasm_simd128__)
#define VORLIX_WASM_SIMD 1
#endif

namespace vorlix {

// One pixel of `source` over `target` as SDL's run-length encoded blit puts it there:
// kept where the source is transparent, the source where it is opaque, otherwise each
// colour moved by (source - target) * alpha / 256 and the alpha made opaque.
std::uint32_t blend_pixel(std::uint32_t source, std::uint32_t target);

// blend_pixel over `count` pixels, several at a time where the processor can.
void blend_pixels(std::uint32_t* target, std::uint32_t const* source, int count);

// The ways of blending this processor has, the fastest last: blend_pixels takes it.
enum class BlendKernel { scalar, sse2, avx2, simd128 };
std::vector<BlendKernel> const& blend_kernels();
void blend_pixels(BlendKernel kernel, std::uint32_t* target, std::uint32_t const* source, int count);

// The kernels by name, for loops that choose theirs once and then call it directly: most
// runs are a few pixels, where a call through a pointer is a real part of the cost.
void blend_pixels_scalar(std::uint32_t* target, std::uint32_t const* source, int count);
#ifdef VORLIX_X86
void blend_pixels_sse2(std::uint32_t* target, std::uint32_t const* source, int count);
// Only where blend_kernels() lists it.
__attribute__((target("avx2"))) void blend_pixels_avx2(std::uint32_t* target, std::uint32_t const* source,
                                                       int count);
#endif
#ifdef VORLIX_WASM_SIMD
void blend_pixels_simd128(std::uint32_t* target, std::uint32_t const* source, int count);
#endif

// One pixel of `source` over `target`, both with straight alpha: the result's alpha is
// sa + ta × (1 − sa), and each colour the two colours weighed by their share of it,
// rounded to the nearest. A transparent target takes the source as it is.
std::uint32_t over_pixel(std::uint32_t source, std::uint32_t target);

// over_pixel over `count` pixels, the source's alpha first multiplied by `weight` / 256
// (256: as it is), rounded down.
void over_pixels(std::uint32_t* target, std::uint32_t const* source, int count, std::uint32_t weight = 256);

} // namespace vorlix
