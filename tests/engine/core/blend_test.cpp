/*
 * Runs every kernel that blend_kernels() returns over generated rows of pixels and compares the
 * whole result with an expected row. The generators fill a source and a target vector of equal
 * length; sdl_blend turns a copy of that target into the expected row, and blend_pixels works on
 * another fresh copy, so no kernel sees another's output. The inputs go from chosen edge colours
 * through all channel pairs to short runs at shifted starts. The last test checks over_pixel and
 * over_pixels against results worked out by hand.
 */
#include "engine/core/blend.h"

#include <SDL.h>
#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <random>
#include <vector>

// SDL's blend is checked against SDL's own blit of a run-length encoded picture, bit for
// bit; "over" against its formula.

namespace vorlix {
namespace {

// The surface borrows the vector's memory as one row of four-byte pixels, so a blit onto it writes
// straight into the vector. The vector must not be resized or destroyed while the surface lives.
SDL_Surface* pixels_of(std::vector<std::uint32_t>& pixels) {
    return SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), static_cast<int>(pixels.size()), 1, 32,
                                              static_cast<int>(pixels.size()) * 4, SDL_PIXELFORMAT_ARGB8888);
}

// Blits `source` over `target` (one row each) through SDL's run-length encoding.
void sdl_blend(std::vector<std::uint32_t> source, std::vector<std::uint32_t>& target) {
    // `source` is taken by value because SDL wants a writable pointer; the caller's pixels stay as
    // they were.
    SDL_Surface* from = pixels_of(source);
    SDL_Surface* to = pixels_of(target);
    // SDL chooses its blit routine from the source's blend mode and run-length setting, so both
    // must be set before the blit.
    SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_BLEND);
    SDL_SetSurfaceRLE(from, 1);
    SDL_BlitSurface(from, nullptr, to, nullptr);
    // Freeing the surfaces leaves the pixels alone, since SDL does not own them; `target` already
    // holds the blended row.
    SDL_FreeSurface(to);
    SDL_FreeSurface(from);
}

// Pixels of every alpha over colours where SDL's wrapping arithmetic can carry or borrow
// between channels: each channel takes every pair of extreme and middle values, the three
// channels different pairs.
void every_alpha_over_edge_colours(std::vector<std::uint32_t>& source, std::vector<std::uint32_t>& target) {
    // Six values give 36 pairs, and with 256 alphas the row comes to 9216 pixels.
    std::array<std::uint32_t, 6> const edges{0, 1, 127, 128, 254, 255};
    std::size_t const pairs = edges.size() * edges.size();
    for (std::uint32_t alpha = 0; alpha < 256; ++alpha) {
        for (std::size_t pair = 0; pair < pairs; ++pair) {
            // `which` is read as two base-6 digits, the first for the source and the second for
            // the target. For pair 8, shift 0 gives source 1 over target 127, while shift 7 makes
            // it 15 and gives 127 over 128. The modulo wraps the shifted index, so each channel
            // still meets all 36 pairs.
            auto channel = [&](std::size_t shift, bool of_source) {
                std::size_t const which = (pair + shift) % pairs;
                return of_source ? edges[which / edges.size()] : edges[which % edges.size()];
            };
            source.push_back(alpha << 24 | channel(0, true) << 16 | channel(7, true) << 8 |
                             channel(13, true));
            // The target's alpha runs against the source's, from 255 down to 0, so the alpha
            // channel is blended over changing values too.
            target.push_back((255 - alpha) << 24 | channel(0, false) << 16 | channel(7, false) << 8 |
                             channel(13, false));
        }
    }
}

TEST(BlendTest, every_blend_kernel_equals_sdl_for_every_alpha_and_edge_colours) {
    std::vector<std::uint32_t> source;
    std::vector<std::uint32_t> target;
    every_alpha_over_edge_colours(source, target);
    auto expected = target;
    sdl_blend(source, expected);

    // The single-pixel function is checked first, with an ASSERT that stops at the first wrong
    // pixel instead of reporting thousands.
    for (std::size_t i = 0; i < source.size(); ++i)
        ASSERT_EQ(blend_pixel(source[i], target[i]), expected[i]) << "pixel " << i;
    for (auto kernel : blend_kernels()) {
        auto blended = target;
        blend_pixels(kernel, blended.data(), source.data(), static_cast<int>(source.size()));
        EXPECT_EQ(blended, expected) << "kernel " << static_cast<int>(kernel);
    }
}

// Every alpha with every pair of source and target values in each channel (the three
// channels in different orders, over a target alpha that changes too): 16.7 million pixels.
TEST(BlendTest, every_blend_kernel_equals_sdl_for_every_alpha_and_channel_pair) {
    std::vector<std::uint32_t> source;
    std::vector<std::uint32_t> target;
    // 1 << 24 is 256 * 256 * 256, the exact number of pixels pushed below, so the vectors never
    // grow on the way.
    source.reserve(1 << 24);
    target.reserve(1 << 24);
    for (std::uint32_t alpha = 0; alpha < 256; ++alpha) {
        for (std::uint32_t s = 0; s < 256; ++s) {
            for (std::uint32_t t = 0; t < 256; ++t) {
                // With s = 1 and t = 3 the source holds 1, 3, 254 and the target 3, 1, 252 under
                // alpha 2: red blends s over t, green t over s, blue their complements.
                source.push_back(alpha << 24 | s << 16 | t << 8 | (255 - s));
                target.push_back((s ^ t) << 24 | t << 16 | s << 8 | (255 - t));
            }
        }
    }
    auto expected = target;
    sdl_blend(source, expected);
    for (auto kernel : blend_kernels()) {
        auto blended = target;
        blend_pixels(kernel, blended.data(), source.data(), static_cast<int>(source.size()));
        auto const first_wrong = std::mismatch(blended.begin(), blended.end(), expected.begin()).first;
        // The message is evaluated only on failure, when first_wrong points at a real pixel; on
        // success it is end(), which must not be used as an index.
        EXPECT_TRUE(first_wrong == blended.end())
            << "kernel " << static_cast<int>(kernel) << ": source " << std::hex
            << source[static_cast<std::size_t>(first_wrong - blended.begin())] << " over target "
            << target[static_cast<std::size_t>(first_wrong - blended.begin())];
    }
}

// Lengths from 0 to 19 make a loop that takes several pixels at a time also meet every small
// remainder, and the empty run.
TEST(BlendTest, every_blend_kernel_handles_short_runs_and_unaligned_starts) {
    // A fixed seed keeps the pixels the same on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (auto kernel : blend_kernels()) {
        for (int offset : {0, 1, 3}) {
            for (int count = 0; count <= 19; ++count) {
                // Two spare pixels follow the run and `offset` pixels precede it; the final
                // comparison covers them, so a write outside the run shows up.
                std::vector<std::uint32_t> source(static_cast<std::size_t>(offset + count + 2));
                std::vector<std::uint32_t> target(source.size());
                for (auto& pixel : source)
                    pixel = random();
                for (auto& pixel : target)
                    pixel = random();
                // The pixels around the run stay as they are.
                std::vector<std::uint32_t> run(source.begin() + offset, source.begin() + offset + count);
                std::vector<std::uint32_t> reached(target.begin() + offset, target.begin() + offset + count);
                sdl_blend(run, reached);
                auto expected = target;
                std::copy(reached.begin(), reached.end(), expected.begin() + offset);

                blend_pixels(kernel, target.data() + offset, source.data() + offset, count);
                EXPECT_EQ(target, expected)
                    << "kernel " << static_cast<int>(kernel) << ", " << count << " pixels from " << offset;
            }
        }
    }
}

TEST(BlendTest, over_keeps_what_a_transparent_side_leaves_and_weighs_the_rest_by_cover) {
    struct Case {
        std::uint32_t source, target, expected;
        char const* why;
    };
    // For half over half, the target keeps 128 * 127 / 255, about 64, of its alpha, so the sum is
    // 192 (0xc0). Red is then 128 / 192 of 255, about 0xaa, and blue the remaining third, 0x55.
    for (auto const& [source, target, expected, why] : std::vector<Case>{
             {0x00ff0000, 0xff0000ff, 0xff0000ff, "a transparent source leaves the target"},
             {0xffff0000, 0x800000ff, 0xffff0000, "an opaque source replaces it"},
             {0x80ff8040, 0x00123456, 0x80ff8040, "a transparent target takes the source as it is"},
             {0x80ffffff, 0xff0000ff, 0xff8080ff, "half over opaque: about half of each"},
             {0x80ff0000, 0x800000ff, 0xc0aa0055, "half over half: alpha 3/4, red 2/3 of the cover"},
         }) {
        SCOPED_TRACE(why);
        EXPECT_EQ(over_pixel(source, target), expected);
    }
    std::vector<std::uint32_t> row{0xff0000ff, 0x00000000};
    std::vector<std::uint32_t> const soft{0x80ffffff, 0x80ffffff};
    // The weight 128 takes alpha 0x80 to 128 * 128 / 255, about 64, which is the 0x40 expected in
    // both pixels.
    over_pixels(row.data(), soft.data(), 2, 128);
    EXPECT_EQ(row, (std::vector<std::uint32_t>{over_pixel(0x40ffffff, 0xff0000ff), 0x40ffffff}))
        << "the source's alpha is weighed first";
}

} // namespace
} // namespace vorlix
