#include "engine/core/pixel_spans.h"

#include "engine/core/surface.h"
#include "support/pictures.h"

#include <SDL.h>
#include <SDL_image.h>
#include <algorithm>
#include <array>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

// The reference is SDL's own blit of a run-length encoded picture, the way prepared
// pictures were drawn before they had spans: every result must equal it bit for bit.

namespace vorlix {
namespace {

using testing::first_difference;

SDL_Surface* pixels_of(std::vector<std::uint32_t>& pixels) {
    return SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), static_cast<int>(pixels.size()), 1, 32,
                                              static_cast<int>(pixels.size()) * 4, SDL_PIXELFORMAT_ARGB8888);
}

// Blits `source` over `target` (one row each) through SDL's run-length encoding.
void sdl_blend(std::vector<std::uint32_t> source, std::vector<std::uint32_t>& target) {
    SDL_Surface* from = pixels_of(source);
    SDL_Surface* to = pixels_of(target);
    SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_BLEND);
    SDL_SetSurfaceRLE(from, 1);
    SDL_BlitSurface(from, nullptr, to, nullptr);
    SDL_FreeSurface(to);
    SDL_FreeSurface(from);
}

// Pixels of every alpha over colours where SDL's wrapping arithmetic can carry or borrow
// between channels: each channel takes every pair of extreme and middle values, the three
// channels different pairs.
void every_alpha_over_edge_colours(std::vector<std::uint32_t>& source, std::vector<std::uint32_t>& target) {
    std::array<std::uint32_t, 6> const edges{0, 1, 127, 128, 254, 255};
    std::size_t const pairs = edges.size() * edges.size();
    for (std::uint32_t alpha = 0; alpha < 256; ++alpha) {
        for (std::size_t pair = 0; pair < pairs; ++pair) {
            auto channel = [&](std::size_t shift, bool of_source) {
                std::size_t const which = (pair + shift) % pairs;
                return of_source ? edges[which / edges.size()] : edges[which % edges.size()];
            };
            source.push_back(alpha << 24 | channel(0, true) << 16 | channel(7, true) << 8 |
                             channel(13, true));
            target.push_back((255 - alpha) << 24 | channel(0, false) << 16 | channel(7, false) << 8 |
                             channel(13, false));
        }
    }
}

TEST(PixelSpansTest, every_blend_kernel_equals_sdl_for_every_alpha_and_edge_colours) {
    std::vector<std::uint32_t> source;
    std::vector<std::uint32_t> target;
    every_alpha_over_edge_colours(source, target);
    auto expected = target;
    sdl_blend(source, expected);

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
TEST(PixelSpansTest, every_blend_kernel_equals_sdl_for_every_alpha_and_channel_pair) {
    std::vector<std::uint32_t> source;
    std::vector<std::uint32_t> target;
    source.reserve(1 << 24);
    target.reserve(1 << 24);
    for (std::uint32_t alpha = 0; alpha < 256; ++alpha) {
        for (std::uint32_t s = 0; s < 256; ++s) {
            for (std::uint32_t t = 0; t < 256; ++t) {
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
        EXPECT_TRUE(first_wrong == blended.end())
            << "kernel " << static_cast<int>(kernel) << ": source " << std::hex
            << source[static_cast<std::size_t>(first_wrong - blended.begin())] << " over target "
            << target[static_cast<std::size_t>(first_wrong - blended.begin())];
    }
}

TEST(PixelSpansTest, every_blend_kernel_handles_short_runs_and_unaligned_starts) {
    std::mt19937 random(7);
    for (auto kernel : blend_kernels()) {
        for (int offset : {0, 1, 3}) {
            for (int count = 0; count <= 19; ++count) {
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

// A target of noise: any colour and alpha, so that no blend can pass by accident.
RefPtr<Surface> noise(int width, int height, unsigned seed) {
    auto surface = Surface::create(width, height);
    std::mt19937 random(seed);
    SDL_LockSurface(surface->sdl());
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->sdl()->pixels) +
                                                     y * surface->sdl()->pitch);
        for (int x = 0; x < width; ++x)
            row[x] = random();
    }
    SDL_UnlockSurface(surface->sdl());
    return surface;
}

RefPtr<Surface> copy_of(Surface const& surface) {
    auto copy = Surface::create(surface.width(), surface.height());
    copy->copy_area(surface, surface.rect(), 0, 0);
    return copy;
}

// Draws `area` of `picture` at (x, y) both ways and returns where they differ.
std::string compare_with_sdl(Surface const& picture, Rect const& area, int x, int y, Surface const& below,
                             SDL_Rect const* clip = nullptr) {
    SDL_Surface* encoded = SDL_ConvertSurfaceFormat(picture.sdl(), picture.pixel_format(), 0);
    SDL_SetSurfaceBlendMode(encoded, SDL_BLENDMODE_BLEND);
    SDL_SetSurfaceRLE(encoded, 1);
    auto const expected = copy_of(below);
    auto const drawn = copy_of(below);
    SDL_SetClipRect(expected->sdl(), clip);
    SDL_SetClipRect(drawn->sdl(), clip);
    SDL_Rect from{area.x, area.y, area.w, area.h};
    SDL_Rect to{x, y, 0, 0};
    SDL_BlitSurface(encoded, &from, expected->sdl(), &to);
    SDL_FreeSurface(encoded);

    PixelSpans(picture.sdl()).draw(drawn->sdl(), area, x, y);
    return first_difference(*drawn, *expected);
}

// Whole and in parts at its edges; placed over every edge of the target; parts reaching
// past the picture; nothing at all.
std::vector<std::tuple<std::string, Rect, int, int>> placements(int w, int h) {
    return {
        {"whole", {0, 0, w, h}, 10, 10},
        {"clipped at the target's top-left", {0, 0, w, h}, -w / 2, -h / 2},
        {"clipped at the target's bottom-right", {0, 0, w, h}, 1280 - w / 2, 720 - h / 2},
        {"wider than the target", {0, 0, w, h}, -3, 5},
        {"top-left corner", {0, 0, 7, 5}, 300, 200},
        {"bottom-right corner", {w - 7, h - 5, 7, 5}, 300, 200},
        {"last column", {w - 1, 0, 1, h}, 30, 0},
        {"last row", {0, h - 1, w, 1}, 0, 30},
        {"a thin strip inside", {w / 3, h / 3, w / 3, 2}, 101, 99},
        {"reaching past every side", {-5, -3, w + 10, h + 6}, 20, 20},
        {"beyond the picture", {w, 0, 5, 5}, 0, 0},
    };
}

class GamePictureTest : public ::testing::TestWithParam<std::string> {};

TEST_P(GamePictureTest, draws_like_sdl_whole_in_parts_and_clipped) {
    SDL_Surface* loaded =
        IMG_Load((std::filesystem::path(VORLIX_SOURCE_DIR) / "assets" / GetParam()).string().c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    // Prepared as the asset loader prepares pictures.
    auto const picture = Surface::adopt(loaded)->converted(SDL_PIXELFORMAT_ARGB8888);
    int const w = picture->width();
    int const h = picture->height();
    auto const below = noise(1280, 720, 99);

    for (auto const& [what, area, x, y] : placements(w, h))
        EXPECT_EQ(compare_with_sdl(*picture, area, x, y, *below), "") << what;
    SDL_Rect const clip{100, 50, 300, 200};
    EXPECT_EQ(compare_with_sdl(*picture, picture->rect(), 80, 40, *below, &clip), "")
        << "inside the target's clip rectangle";
}

INSTANTIATE_TEST_SUITE_P(EveryPicture, GamePictureTest,
                         ::testing::Values("sprites/boss.png", "sprites/classic_coin.png",
                                           "sprites/dragon.png", "sprites/enemy1.png", "sprites/fire.png",
                                           "sprites/restart_button.png", "sprites/start_game_button.png",
                                           "sprites/wizard_coin.png", "sprites/wizard_projectile.png",
                                           "grounds/background.png", "grounds/foreground.png",
                                           "grounds/game_over.png", "grounds/menu_background.png",
                                           "grounds/objects.png", "ui/shop_menu.png"),
                         [](auto const& info) {
                             std::string name = info.param;
                             for (auto& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(PixelSpansTest, rows_of_every_kind_draw_like_sdl) {
    // Long and short opaque runs, gaps shorter and longer than a span's, lone pixels at
    // both ends, and rows with nothing: every way a row is cut.
    std::vector<std::vector<std::uint8_t>> const rows{
        {},
        {255},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
         0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
        {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
         255, 255, 255, 255, 255, 255, 255, 255, 0,   0,   7},
        {128, 0, 0, 0, 128, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 128, 255, 255, 1, 254},
        {1,   255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
         255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 1},
    };
    int const width = 40;
    auto picture = Surface::create(width, static_cast<int>(rows.size()));
    std::mt19937 random(3);
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t const alpha =
                static_cast<std::size_t>(x) < rows[y].size() ? rows[y][static_cast<std::size_t>(x)] : 0;
            picture->fill_rect({x, static_cast<int>(y), 1, 1},
                               {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                                static_cast<std::uint8_t>(random()), alpha});
        }
    auto const below = noise(1280, 720, 5);
    for (auto const& [what, area, x, y] : placements(width, static_cast<int>(rows.size())))
        EXPECT_EQ(compare_with_sdl(*picture, area, x, y, *below), "") << what;
    for (int left = 0; left < width; left += 3)
        EXPECT_EQ(compare_with_sdl(*picture, {left, 0, 5, 6}, 50, 50, *below), "") << "columns from " << left;
}

TEST(PixelSpansTest, suits_only_targets_of_the_same_colour_layout_with_alpha_on_top) {
    auto make = [](std::uint32_t format) { return SDL_CreateRGBSurfaceWithFormat(0, 2, 2, 32, format); };
    SDL_Surface* argb = make(SDL_PIXELFORMAT_ARGB8888);
    struct Case {
        std::uint32_t target;
        bool suits;
    };
    for (auto const& [format, suits] :
         {Case{SDL_PIXELFORMAT_ARGB8888, true}, Case{SDL_PIXELFORMAT_XRGB8888, true},
          Case{SDL_PIXELFORMAT_ABGR8888, false}, Case{SDL_PIXELFORMAT_RGBA8888, false},
          Case{SDL_PIXELFORMAT_RGB565, false}}) {
        SDL_Surface* target = make(format);
        EXPECT_EQ(PixelSpans::suits(argb, target), suits) << SDL_GetPixelFormatName(format);
        SDL_FreeSurface(target);
    }
    SDL_Surface* rgba = make(SDL_PIXELFORMAT_RGBA8888);
    EXPECT_FALSE(PixelSpans::suits(rgba, rgba)) << "alpha in the low byte";
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(argb);
}

} // namespace
} // namespace vorlix
