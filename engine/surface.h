#pragma once

// An RGBA picture; the window's drawing area is one too. Surfaces are shared by
// reference and compared by identity.

#include "engine/color.h"
#include "engine/rect.h"
#include "engine/ref.h"

struct SDL_Surface;

namespace vorlix {

class Surface final : public RefCounted {
public:
    // A new surface of the given size, opaque black, with per-pixel alpha.
    static RefPtr<Surface> create(int width, int height);
    // Takes ownership of an SDL surface (or borrows it, for the window's own).
    static RefPtr<Surface> adopt(SDL_Surface* surface, bool owned = true);
    ~Surface() override;

    int width() const;
    int height() const;
    Rect rect() const { return {0, 0, width(), height()}; }

    void fill(Color color);
    void fill_rect(Rect const& area, Color color);
    // A new surface scaled to the size without smoothing.
    RefPtr<Surface> scaled(int width, int height) const;
    // A new surface mirrored left to right.
    RefPtr<Surface> mirrored() const;
    // Draws `source` whole with its top-left corner at (x, y), alpha blended.
    void blit(Surface const& source, int x, int y);
    // Draws the part `area` of `source` (in source coordinates) at (x, y), alpha blended.
    void blit_area(Surface const& source, Rect const& area, int x, int y);
    // The colour of one pixel, for checks.
    Color pixel(int x, int y) const;

    SDL_Surface* sdl() const { return m_surface; }

private:
    Surface(SDL_Surface* surface, bool owned) : m_surface(surface), m_owned(owned) {}

    SDL_Surface* m_surface;
    bool m_owned;
};

} // namespace vorlix
