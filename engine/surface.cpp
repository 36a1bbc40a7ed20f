#include "engine/surface.h"

#include "engine/contract.h"

#include <SDL.h>
#include <string>

namespace vorlix {

namespace {
SDL_Surface* checked(SDL_Surface* surface, char const* what) {
    if (!surface)
        throw FatalError(std::string(what) + ": " + SDL_GetError());
    return surface;
}
} // namespace

RefPtr<Surface> Surface::create(int width, int height) {
    SDL_Surface* surface =
        checked(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888), "Cannot make a surface");
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 0, 0, 0, 255));
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_BLEND);
    return adopt(surface);
}

RefPtr<Surface> Surface::adopt(SDL_Surface* surface, bool owned) {
    return RefPtr<Surface>(new Surface(surface, owned), AdoptTag{});
}

Surface::~Surface() {
    if (m_owned)
        SDL_FreeSurface(m_surface);
}

int Surface::width() const {
    return m_surface->w;
}

int Surface::height() const {
    return m_surface->h;
}

void Surface::fill(Color color) {
    SDL_FillRect(m_surface, nullptr, SDL_MapRGBA(m_surface->format, color.r, color.g, color.b, color.a));
}

void Surface::fill_rect(Rect const& area, Color color) {
    SDL_Rect rect{area.x, area.y, area.w, area.h};
    SDL_FillRect(m_surface, &rect, SDL_MapRGBA(m_surface->format, color.r, color.g, color.b, color.a));
}

RefPtr<Surface> Surface::scaled(int width, int height) const {
    SDL_Surface* result = checked(
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, m_surface->format->format), "Cannot scale a surface");
    if (width > 0 && height > 0 && m_surface->w > 0 && m_surface->h > 0) {
        // Nearest neighbour: each target pixel takes the source pixel its centre falls in.
        SDL_LockSurface(m_surface);
        SDL_LockSurface(result);
        for (int y = 0; y < height; ++y) {
            int const sy = static_cast<int>((static_cast<long long>(y) * m_surface->h) / height);
            auto const* src_row = static_cast<Uint8 const*>(m_surface->pixels) + sy * m_surface->pitch;
            auto* dst_row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(result->pixels) + y * result->pitch);
            for (int x = 0; x < width; ++x) {
                int const sx = static_cast<int>((static_cast<long long>(x) * m_surface->w) / width);
                dst_row[x] = reinterpret_cast<Uint32 const*>(src_row)[sx];
            }
        }
        SDL_UnlockSurface(result);
        SDL_UnlockSurface(m_surface);
    }
    SDL_BlendMode mode;
    SDL_GetSurfaceBlendMode(m_surface, &mode);
    SDL_SetSurfaceBlendMode(result, mode);
    return adopt(result);
}

RefPtr<Surface> Surface::mirrored() const {
    SDL_Surface* result =
        checked(SDL_CreateRGBSurfaceWithFormat(0, m_surface->w, m_surface->h, 32, m_surface->format->format),
                "Cannot mirror a surface");
    SDL_LockSurface(m_surface);
    SDL_LockSurface(result);
    for (int y = 0; y < m_surface->h; ++y) {
        auto const* src = reinterpret_cast<Uint32 const*>(static_cast<Uint8 const*>(m_surface->pixels) +
                                                          y * m_surface->pitch);
        auto* dst = reinterpret_cast<Uint32*>(static_cast<Uint8*>(result->pixels) + y * result->pitch);
        for (int x = 0; x < m_surface->w; ++x)
            dst[x] = src[m_surface->w - 1 - x];
    }
    SDL_UnlockSurface(result);
    SDL_UnlockSurface(m_surface);
    SDL_BlendMode mode;
    SDL_GetSurfaceBlendMode(m_surface, &mode);
    SDL_SetSurfaceBlendMode(result, mode);
    return adopt(result);
}

void Surface::blit(Surface const& source, int x, int y) {
    blit_area(source, source.rect(), x, y);
}

void Surface::blit_area(Surface const& source, Rect const& area, int x, int y) {
    if (area.empty())
        return;
    SDL_Rect src{area.x, area.y, area.w, area.h};
    SDL_Rect dst{x, y, area.w, area.h};
    SDL_BlitSurface(source.m_surface, &src, m_surface, &dst);
}

Color Surface::pixel(int x, int y) const {
    verify(x >= 0 && y >= 0 && x < width() && y < height(), "The pixel must lie inside the surface.");
    SDL_LockSurface(m_surface);
    auto const* row = static_cast<Uint8 const*>(m_surface->pixels) + y * m_surface->pitch;
    Uint32 value = 0;
    SDL_memcpy(&value, row + x * m_surface->format->BytesPerPixel, m_surface->format->BytesPerPixel);
    SDL_UnlockSurface(m_surface);
    Color color;
    SDL_GetRGBA(value, m_surface->format, &color.r, &color.g, &color.b, &color.a);
    return color;
}

} // namespace vorlix
