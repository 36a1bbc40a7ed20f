/*
 * Wraps an SDL software surface in a shared object and fills, blends, copies, scales and mirrors
 * it. Operations that yield a new picture make a raw SDL surface, check it and hand it to adopt,
 * the one place that constructs a Surface. Blits leave the work to SDL, while scaling, mirroring
 * and same-format copying touch the pixels directly and hold locks meanwhile. A picture from
 * converted is marked as prepared, and its scaled and mirrored copies are prepared in turn.
 */
#include "engine/surface.h"

#include "engine/contract.h"

#include <SDL.h>
#include <cstring>
#include <string>

namespace vorlix {

namespace {
// Turns a null result into an exception carrying SDL's last error, so callers can use the pointer
// at once.
SDL_Surface* checked(SDL_Surface* surface, char const* what) {
    if (!surface)
        throw FatalError(std::string(what) + ": " + SDL_GetError());
    return surface;
}

// Keeps a surface's pixels readable for a while: run-length encoded surfaces are decoded
// while locked and encoded again when unlocked.
class PixelLock {
public:
    explicit PixelLock(SDL_Surface* surface) : m_surface(surface) { SDL_LockSurface(m_surface); }
    ~PixelLock() { SDL_UnlockSurface(m_surface); }
    // A copy would unlock the same surface twice.
    PixelLock(PixelLock const&) = delete;
    PixelLock& operator=(PixelLock const&) = delete;

private:
    SDL_Surface* m_surface;
};

// The pitch is in bytes and may exceed four times the width, so the offset is added to a byte
// pointer before the cast. Callers must hold a lock and pass a surface with 32-bit pixels.
Uint32* row_of(SDL_Surface* surface, int y) {
    return reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
}

// Inclusive: a picture 256 rows high is still encoded, one of 257 is not.
constexpr int max_run_length_encoded_height = 256;

// Run-length encoding draws a sprite-sized picture with soft edges 15 to 30 % faster. A
// tall one is left plain: drawing a strip near its bottom, as a partial repaint does,
// would first walk the runs of every row above.
void prepare_for_drawing(SDL_Surface* surface) {
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_BLEND);
    if (surface->w > 0 && surface->h > 0 && surface->h <= max_run_length_encoded_height)
        SDL_SetSurfaceRLE(surface, 1);
}

Uint32 map_color(SDL_Surface const* surface, Color color) {
    return SDL_MapRGBA(surface->format, color.r, color.g, color.b, color.a);
}
} // namespace

RefPtr<Surface> Surface::create(int width, int height) {
    verify(width >= 0 && height >= 0, "A surface's size cannot be negative.");
    SDL_Surface* surface =
        checked(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888),
                "Cannot make a surface");
    // SDL hands out zeroed pixels, which in this format are transparent, so opaque black has to be
    // filled in.
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 0, 0, 0, 255));
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_BLEND);
    return adopt(surface);
}

// With owned false, the SDL surface must outlive the Surface, whose destructor then leaves it
// alone.
RefPtr<Surface> Surface::adopt(SDL_Surface* surface, bool owned) {
    verify(surface != nullptr, "A surface needs an SDL surface.");
    return RefPtr<Surface>(new Surface(surface, owned), AdoptTag{});
}

Surface::Surface(SDL_Surface* surface, bool owned)
    : m_surface(surface), m_owned(owned), m_width(surface->w), m_height(surface->h) {}

Surface::~Surface() {
    if (m_owned)
        SDL_FreeSurface(m_surface);
}

std::uint32_t Surface::pixel_format() const {
    return m_surface->format->format;
}

void Surface::fill(Color color) {
    fill_rect(rect(), color);
}

void Surface::fill_rect(Rect const& area, Color color) {
    SDL_Rect sdl_area{area.x, area.y, area.w, area.h};
    // An encoded surface may have no plain pixels to fill until it is locked.
    PixelLock const lock(m_surface);
    SDL_FillRect(m_surface, &sdl_area, map_color(m_surface, color));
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
            // Takes the source row under the target row's centre, (y + 0.5) * source_h / height,
            // with both sides doubled to stay in whole numbers. Shrinking 4 rows to 2 picks rows 1
            // and 3; growing 2 to 4 picks 0, 0, 1, 1. The result stays below source_h, and 64-bit
            // products keep large sizes from overflowing.
            int const sy = static_cast<int>(((2LL * y + 1) * source_h) / (2LL * height));
            auto const* source_row = row_of(m_surface, sy);
            auto* target_row = row_of(result, y);
            for (int x = 0; x < width; ++x)
                target_row[x] = source_row[((2LL * x + 1) * source_w) / (2LL * width)];
        }
    }
    // Both locks ended with the block above, before like_this may turn encoding on.
    return like_this(result);
}

RefPtr<Surface> Surface::converted(std::uint32_t pixel_format) const {
    SDL_Surface* result =
        checked(SDL_ConvertSurfaceFormat(m_surface, pixel_format, 0), "Cannot convert a surface");
    prepare_for_drawing(result);
    auto surface = adopt(result);
    surface->m_prepared = true;
    return surface;
}

// Carries the blend mode over to the new surface. A prepared source also has its copy prepared,
// with encoding decided afresh from the copy's own height: a 200-row picture scaled to 400 rows is
// left plain.
RefPtr<Surface> Surface::like_this(SDL_Surface* result) const {
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    SDL_GetSurfaceBlendMode(m_surface, &mode);
    SDL_SetSurfaceBlendMode(result, mode);
    auto surface = adopt(result);
    if (m_prepared) {
        prepare_for_drawing(result);
        surface->m_prepared = true;
    }
    return surface;
}

// The result is not marked as prepared, so scaled or mirrored copies of it stay plain, with
// blending off.
RefPtr<Surface> Surface::converted_for_copying(std::uint32_t pixel_format) const {
    SDL_Surface* result =
        checked(SDL_ConvertSurfaceFormat(m_surface, pixel_format, 0), "Cannot convert a surface");
    SDL_SetSurfaceBlendMode(result, SDL_BLENDMODE_NONE);
    // Conversion keeps the source's run-length encoding; a plain copy wants plain pixels.
    SDL_SetSurfaceRLE(result, 0);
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
            // In a row of 5 pixels, target 0 takes source 4 and target 4 takes source 0.
            for (int x = 0; x < m_surface->w; ++x)
                target_row[x] = source_row[m_surface->w - 1 - x];
        }
    }
    return like_this(result);
}

void Surface::blit(Surface const& source, int x, int y) {
    blit_area(source, source.rect(), x, y);
}

void Surface::blit_area(Surface const& source, Rect const& area, int x, int y) {
    if (area.empty())
        return;
    SDL_Rect source_area{area.x, area.y, area.w, area.h};
    // SDL ignores the target's size on input and writes the clipped rectangle back into it.
    SDL_Rect target{x, y, area.w, area.h};
    SDL_BlitSurface(source.m_surface, &source_area, m_surface, &target);
}

void Surface::copy_area(Surface const& source, Rect const& area, int x, int y) {
    // Clipped to both surfaces, keeping source and target in step.
    Rect const from = area.clip(source.rect());
    // The distance from source to target coordinates, taken from the unclipped area so that
    // clipping does not shift the picture. A 10-wide area at 0 copied to x = -3 gives a shift of
    // -3; the target is cut to 7 pixels from 0, and source_x becomes 3.
    int const shift_x = x - area.x;
    int const shift_y = y - area.y;
    Rect const to = from.move(shift_x, shift_y).clip(rect());
    if (to.empty())
        return;
    int const source_x = to.x - shift_x;
    int const source_y = to.y - shift_y;
    // Raw bytes can be copied only between equal formats of 4 bytes a pixel. Otherwise SDL
    // converts, with the source's blending switched off for this call so that alpha is copied
    // rather than mixed, then put back for later draws.
    if (source.pixel_format() != pixel_format() || m_surface->format->BytesPerPixel != 4) {
        SDL_BlendMode mode = SDL_BLENDMODE_NONE;
        SDL_GetSurfaceBlendMode(source.m_surface, &mode);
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
    // Starts at zero because a pixel narrower than four bytes fills only part of it.
    Uint32 value = 0;
    SDL_memcpy(&value, row + x * m_surface->format->BytesPerPixel, m_surface->format->BytesPerPixel);
    Color color;
    SDL_GetRGBA(value, m_surface->format, &color.r, &color.g, &color.b, &color.a);
    return color;
}

} // namespace vorlix
