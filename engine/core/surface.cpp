/*
 * Makes, copies and draws pictures held in SDL surfaces. Copies made by converted() are marked as
 * prepared: on first drawing they cache either spans of their pixels or run-length encoded tiles,
 * depending on the target, and blit_area draws from that cache, while unprepared pictures go
 * straight through SDL's own blit. fill_rect, blit_area, draw_over and copy_area drop the cache of
 * the surface they write to, so that the next drawing makes it from the new pixels. The pixel
 * loops read rows as 32-bit words under a PixelLock, so pictures of another depth are converted
 * first or handed to SDL.
 */
#include "engine/core/surface.h"

#include "engine/core/blend.h"
#include "engine/core/contract.h"
#include "engine/core/pixel_spans.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace vorlix {

namespace {
SDL_Surface* checked(SDL_Surface* surface, char const* what) {
    if (!surface)
        throw FatalError(std::string(what) + ": " + SDL_GetError());
    return surface;
}

// The pitch counts bytes and may be larger than the width times four, so the row is found in bytes
// before the cast to 32-bit words.
Uint32* row_of(SDL_Surface* surface, int y) {
    return reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
}

// Run-length encoding draws a picture with soft edges 15 to 30 % faster, and window-sized
// pictures with large transparent parts several times faster. But SDL can only draw part
// of an encoded picture by walking the runs of every row above it and of the whole width
// of each row it draws: a partial repaint drawing 64x64 pixels near the bottom of a
// window-sized scenery picture paid 19 us for it. So a prepared picture drawn onto a
// target its spans do not suit is encoded in tiles of at most this size.
constexpr int tile_width = 256;
constexpr int tile_height = 64;

// Counted for the checks that the first game starts with nothing left to make.
std::size_t s_encodings_made = 0;

Uint32 map_color(SDL_Surface const* surface, Color color) {
    return SDL_MapRGBA(surface->format, color.r, color.g, color.b, color.a);
}
} // namespace

RefPtr<Surface> Surface::create(int width, int height) {
    verify(width >= 0 && height >= 0, "A surface's size cannot be negative.");
    SDL_Surface* surface =
        checked(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888),
                "Cannot make a surface");
    // SDL hands out new pixels zeroed, which would be fully transparent; the fill makes them
    // opaque black.
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 0, 0, 0, 255));
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_BLEND);
    return adopt(surface);
}

RefPtr<Surface> Surface::adopt(SDL_Surface* surface, bool owned) {
    verify(surface != nullptr, "A surface needs an SDL surface.");
    // The object is born with a count of one, which AdoptTag takes over; a plain RefPtr would
    // count a second reference and the surface would never be freed.
    return RefPtr<Surface>(new Surface(surface, owned), AdoptTag{});
}

Surface::Surface(SDL_Surface* surface, bool owned)
    : m_surface(surface), m_owned(owned), m_width(surface->w), m_height(surface->h) {}

Surface::~Surface() {
    forget_encodings();
    if (m_owned)
        SDL_FreeSurface(m_surface);
}

// A 600x100 picture gives columns of 256, 256 and 88 pixels and rows of 64 and 36, six tiles in
// all. They are stored row by row, the order in which blit_area computes its index. An empty list
// means not made yet, and a picture without pixels keeps it empty.
std::vector<SDL_Surface*> const& Surface::tiles() const {
    if (!m_tiles.empty() || m_height == 0 || m_width == 0)
        return m_tiles;
    ++s_encodings_made;
    PixelLock const lock(m_surface);
    for (int top = 0; top < m_height; top += tile_height) {
        for (int left = 0; left < m_width; left += tile_width) {
            int const columns = std::min(tile_width, m_width - left);
            int const rows = std::min(tile_height, m_height - top);
            // The tile has the picture's own format, so its rows can be copied byte for byte.
            SDL_Surface* tile =
                checked(SDL_CreateRGBSurfaceWithFormat(0, columns, rows, 32, m_surface->format->format),
                        "Cannot make a surface");
            for (int row = 0; row < rows; ++row)
                std::memcpy(row_of(tile, row), row_of(m_surface, top + row) + left,
                            static_cast<std::size_t>(columns) * 4);
            SDL_SetSurfaceBlendMode(tile, SDL_BLENDMODE_BLEND);
            SDL_SetSurfaceRLE(tile, 1);
            m_tiles.push_back(tile);
        }
    }
    return m_tiles;
}

PixelSpans const& Surface::spans() const {
    if (!m_spans) {
        m_spans = std::make_unique<PixelSpans>(m_surface);
        ++s_encodings_made;
    }
    return *m_spans;
}

void Surface::prepare_drawing_onto(Surface const& target) const {
    // The same choice as blit_area's.
    if (!m_prepared || m_surface->format->BytesPerPixel != 4)
        return;
    if (PixelSpans::suits(m_surface, target.m_surface))
        spans();
    else
        tiles();
}

std::size_t Surface::encodings_made() {
    return s_encodings_made;
}

// The tiles are plain SDL pointers and must be freed by hand. The emptied list and the null spans
// are what tell tiles() and spans() to build again.
void Surface::forget_encodings() {
    for (auto* tile : m_tiles)
        SDL_FreeSurface(tile);
    m_tiles.clear();
    m_spans.reset();
}

std::uint32_t Surface::pixel_format() const {
    return m_surface->format->format;
}

void Surface::fill(Color color) {
    fill_rect(rect(), color);
}

void Surface::fill_rect(Rect const& area, Color color) {
    SDL_Rect sdl_area{area.x, area.y, area.w, area.h};
    SDL_FillRect(m_surface, &sdl_area, map_color(m_surface, color));
    forget_encodings();
}

RefPtr<Surface> Surface::scaled(int width, int height) const {
    verify(width >= 0 && height >= 0, "A surface's size cannot be negative.");
    // The loops below read whole 32-bit pixels.
    if (m_surface->format->BytesPerPixel != 4)
        return converted(SDL_PIXELFORMAT_ARGB8888)->scaled(width, height);
    SDL_Surface* result =
        checked(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, m_surface->format->format),
                "Cannot scale a surface");
    if (width > 0 && height > 0 && m_surface->w > 0 && m_surface->h > 0) {
        PixelLock const source_lock(m_surface);
        PixelLock const result_lock(result);
        long long const source_w = m_surface->w;
        long long const source_h = m_surface->h;
        for (int y = 0; y < height; ++y) {
            // The centre of target row y is at y + 1/2, scaled by source_h / height and kept in
            // whole numbers by doubling both sides. From 4 rows to 2, rows 0 and 1 take source
            // rows 1 and 3. The result stays below source_h, and long long keeps the products from
            // overflowing.
            int const sy = static_cast<int>(((2LL * y + 1) * source_h) / (2LL * height));
            auto const* source_row = row_of(m_surface, sy);
            auto* target_row = row_of(result, y);
            for (int x = 0; x < width; ++x)
                target_row[x] = source_row[((2LL * x + 1) * source_w) / (2LL * width)];
        }
    }
    return like_this(result);
}

RefPtr<Surface> Surface::converted(std::uint32_t pixel_format) const {
    SDL_Surface* result =
        checked(SDL_ConvertSurfaceFormat(m_surface, pixel_format, 0), "Cannot convert a surface");
    SDL_SetSurfaceBlendMode(result, SDL_BLENDMODE_BLEND);
    auto surface = adopt(result);
    surface->m_prepared = true;
    return surface;
}

// adopt() leaves the new surface unprepared, so both the blend mode and the prepared mark are
// carried over here.
RefPtr<Surface> Surface::like_this(SDL_Surface* result) const {
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    SDL_GetSurfaceBlendMode(m_surface, &mode);
    SDL_SetSurfaceBlendMode(result, mode);
    auto surface = adopt(result);
    surface->m_prepared = m_prepared;
    return surface;
}

RefPtr<Surface> Surface::converted_for_copying(std::uint32_t pixel_format) const {
    SDL_Surface* result =
        checked(SDL_ConvertSurfaceFormat(m_surface, pixel_format, 0), "Cannot convert a surface");
    // Left unprepared on purpose: blit_area then uses SDL's blit, which obeys this mode, whereas
    // spans and tiles would blend.
    SDL_SetSurfaceBlendMode(result, SDL_BLENDMODE_NONE);
    return adopt(result);
}

RefPtr<Surface> Surface::mirrored() const {
    if (m_surface->format->BytesPerPixel != 4)
        return converted(SDL_PIXELFORMAT_ARGB8888)->mirrored();
    SDL_Surface* result =
        checked(SDL_CreateRGBSurfaceWithFormat(0, m_surface->w, m_surface->h, 32, m_surface->format->format),
                "Cannot mirror a surface");
    if (m_surface->w > 0 && m_surface->h > 0) {
        PixelLock const source_lock(m_surface);
        PixelLock const result_lock(result);
        for (int y = 0; y < m_surface->h; ++y) {
            auto const* source_row = row_of(m_surface, y);
            auto* target_row = row_of(result, y);
            for (int x = 0; x < m_surface->w; ++x)
                target_row[x] = source_row[m_surface->w - 1 - x];
        }
    }
    return like_this(result);
}

RefPtr<Surface> Surface::brightened(double amount) const {
    auto copy = create(m_width, m_height);
    // The copy is in ARGB8888 whatever the source's format, which the shifts below rely on.
    copy->copy_area(*this, rect(), 0, 0);
    double const factor = std::clamp(amount, 0.0, 1.0);
    auto lighter = [factor](std::uint32_t channel) {
        // A channel of 100 with a factor of 0.5 gives 177.5, rounded to 178. With the factor held
        // to 0..1 the result never passes 255, so it can't spill into the next channel.
        return static_cast<std::uint32_t>(std::lround(channel + (255 - channel) * factor));
    };
    PixelLock const lock(copy->m_surface);
    for (int y = 0; y < m_height; ++y) {
        auto* row = row_of(copy->m_surface, y);
        for (int x = 0; x < m_width; ++x) {
            std::uint32_t const pixel = row[x];
            row[x] = (pixel & 0xFF000000u) | (lighter((pixel >> 16) & 0xFF) << 16) |
                     (lighter((pixel >> 8) & 0xFF) << 8) | lighter(pixel & 0xFF);
        }
    }
    return copy;
}

void Surface::blit(Surface const& source, int x, int y) {
    blit_area(source, source.rect(), x, y);
}

void Surface::blit_area(Surface const& source, Rect const& area, int x, int y) {
    if (area.empty())
        return;
    forget_encodings();
    if (!source.m_prepared || source.m_surface->format->BytesPerPixel != 4) {
        SDL_Rect source_area{area.x, area.y, area.w, area.h};
        SDL_Rect target{x, y, area.w, area.h};
        // SDL writes the clipped rectangle back into its target argument, hence the local copies.
        SDL_BlitSurface(source.m_surface, &source_area, m_surface, &target);
        return;
    }
    if (PixelSpans::suits(source.m_surface, m_surface)) {
        source.spans().draw(m_surface, area, x, y);
        return;
    }
    // Only the tiles that hold pixels of the area, each cut to it.
    Rect const visible = area.clip(source.rect());
    if (visible.empty())
        return;
    auto const& tiles = source.tiles();
    // Rounded up to match the layout of tiles(): a width of 600 gives 3 columns.
    int const columns = (source.m_width + tile_width - 1) / tile_width;
    for (int row = visible.y / tile_height; row * tile_height < visible.bottom(); ++row) {
        for (int column = visible.x / tile_width; column * tile_width < visible.right(); ++column) {
            Rect const tile{column * tile_width, row * tile_height, tile_width, tile_height};
            // The tile rectangle has the full size even at the right and bottom edges, where the
            // real tile may be smaller; visible already ends at the picture's edge, so the part
            // stays inside it.
            Rect const part = visible.clip(tile);
            if (part.empty())
                continue;
            SDL_Rect source_area{part.x - tile.x, part.y - tile.y, part.w, part.h};
            // With an area starting at column 200 drawn at x = 10, the part in the second tile
            // starts at column 256 and lands at 10 + 256 - 200 = 66.
            SDL_Rect target{x + part.x - area.x, y + part.y - area.y, part.w, part.h};
            SDL_BlitSurface(tiles[static_cast<std::size_t>(row * columns + column)], &source_area, m_surface,
                            &target);
        }
    }
}

void Surface::draw_over(Surface const& source, int x, int y, double opacity) {
    verify(pixel_format() == SDL_PIXELFORMAT_ARGB8888, "Drawing over needs an ARGB8888 target.");
    Rect const area = source.rect().move(x, y).clip(rect());
    // The weight runs from 0 to 256, with 256 for full opacity; 0.5 gives 128.
    auto const weight = static_cast<Uint32>(std::lround(std::clamp(opacity, 0.0, 1.0) * 256));
    if (area.empty() || weight == 0)
        return;
    forget_encodings();
    // Read in place when already in the format the loop reads.
    RefPtr<Surface> const copy = source.pixel_format() == SDL_PIXELFORMAT_ARGB8888
                                     ? RefPtr<Surface>()
                                     : source.converted(SDL_PIXELFORMAT_ARGB8888);
    // Declared after the copy, so the lock is released before the copy is freed.
    PixelLock const from(copy ? *copy : source);
    PixelLock const to(*this);
    // The area is in target pixels, and subtracting x and y leads back to the source: drawn at x =
    // -3, the first column read is 3.
    for (int row = area.y; row < area.bottom(); ++row)
        over_pixels(to.row(row) + area.x, from.row(row - y) + (area.x - x), area.w, weight);
}

void Surface::copy_area(Surface const& source, Rect const& area, int x, int y) {
    // Clipped to both surfaces, keeping source and target in step.
    Rect const from = area.clip(source.rect());
    int const shift_x = x - area.x;
    int const shift_y = y - area.y;
    Rect const to = from.move(shift_x, shift_y).clip(rect());
    if (to.empty())
        return;
    // The clip to the target may have cut the left or top, so the source start is worked back from
    // it. An area at column 10 copied to x = -4 has a shift of -14; the target start becomes 0 and
    // the source start 14.
    int const source_x = to.x - shift_x;
    int const source_y = to.y - shift_y;
    forget_encodings();
    if (source.pixel_format() != pixel_format() || m_surface->format->BytesPerPixel != 4) {
        SDL_BlendMode mode = SDL_BLENDMODE_NONE;
        SDL_GetSurfaceBlendMode(source.m_surface, &mode);
        // The source's own mode could blend the pixels in instead of copying them with their
        // alpha, so it is switched off for this blit and put back afterwards.
        SDL_SetSurfaceBlendMode(source.m_surface, SDL_BLENDMODE_NONE);
        SDL_Rect source_area{source_x, source_y, to.w, to.h};
        SDL_Rect target{to.x, to.y, to.w, to.h};
        SDL_BlitSurface(source.m_surface, &source_area, m_surface, &target);
        SDL_SetSurfaceBlendMode(source.m_surface, mode);
        return;
    }
    // Row by row with memcpy rather than SDL's copy blit: SDL streams its stores past the
    // cache, and the sprites blended next over the same pixels then run at half speed.
    PixelLock const source_lock(source.m_surface);
    PixelLock const target_lock(m_surface);
    auto const row_bytes = static_cast<std::size_t>(to.w) * 4;
    for (int row = 0; row < to.h; ++row)
        std::memcpy(row_of(m_surface, to.y + row) + to.x, row_of(source.m_surface, source_y + row) + source_x,
                    row_bytes);
}

Color Surface::pixel(int x, int y) const {
    verify(x >= 0 && y >= 0 && x < width() && y < height(), "The pixel must lie inside the surface.");
    PixelLock const lock(m_surface);
    auto const* row = static_cast<Uint8 const*>(m_surface->pixels) + y * m_surface->pitch;
    // Starts at zero because formats of fewer than four bytes fill only part of it.
    Uint32 value = 0;
    SDL_memcpy(&value, row + x * m_surface->format->BytesPerPixel, m_surface->format->BytesPerPixel);
    Color color;
    SDL_GetRGBA(value, m_surface->format, &color.r, &color.g, &color.b, &color.a);
    return color;
}

PixelLock::PixelLock(SDL_Surface* surface) : m_surface(surface) {
    SDL_LockSurface(m_surface);
}

PixelLock::~PixelLock() {
    SDL_UnlockSurface(m_surface);
}

// The pointer is for use while the lock lives, and y is not checked against the height.
std::uint32_t* PixelLock::row(int y) const {
    return row_of(m_surface, y);
}

} // namespace vorlix
