#pragma once

// An RGBA picture; the window's drawing area is one too. Surfaces are shared by
// reference and compared by identity.

#include "engine/core/color.h"
#include "engine/core/rect.h"
#include "engine/core/ref.h"

#include <cstdint>
#include <memory>
#include <vector>

struct SDL_Surface;

namespace vorlix {

class PixelSpans;

class Surface final : public RefCounted {
public:
    // A new surface of the given size, opaque black, with per-pixel alpha.
    static RefPtr<Surface> create(int width, int height);
    // Takes ownership of an SDL surface (or borrows it, for the window's own).
    static RefPtr<Surface> adopt(SDL_Surface* surface, bool owned = true);
    ~Surface() override;

    int width() const { return m_width; }
    int height() const { return m_height; }
    Rect rect() const { return {0, 0, width(), height()}; }
    std::uint32_t pixel_format() const;

    void fill(Color color);
    void fill_rect(Rect const& area, Color color);
    // A new surface scaled to the size without smoothing: each pixel takes the source
    // pixel under its centre. Copies (scaled, mirrored) draw the way their source does.
    RefPtr<Surface> scaled(int width, int height) const;
    // A new surface in the given pixel format with per-pixel alpha, prepared for fast
    // alpha-blended drawing: it draws from spans of its pixels (see PixelSpans), as SDL
    // draws a run-length encoded picture.
    RefPtr<Surface> converted(std::uint32_t pixel_format) const;
    // A new surface in the given pixel format that draws by plain copy, without blending:
    // the fastest way to paint an opaque picture, such as a background.
    RefPtr<Surface> converted_for_copying(std::uint32_t pixel_format) const;
    // A new surface mirrored left to right.
    RefPtr<Surface> mirrored() const;
    // A plain copy with every colour moved `amount` (0 to 1) of the way to white, alpha kept:
    // a button's look under the pointer.
    RefPtr<Surface> brightened(double amount) const;
    // Draws `source` whole with its top-left corner at (x, y), alpha blended.
    void blit(Surface const& source, int x, int y);
    // Draws the part `area` of `source` (in source coordinates) at (x, y), alpha blended.
    void blit_area(Surface const& source, Rect const& area, int x, int y);
    // Draws `source`, its alpha multiplied by `opacity`, "over" this surface (see
    // engine/core/blend.h) with its top-left corner at (x, y), clipped: the result drawn
    // over anything looks like `source` drawn over this there. Unlike a blit it keeps the
    // colours of half-transparent pixels over transparent ones, for pictures built up
    // before they are drawn. This surface must be ARGB8888, as create() makes it.
    void draw_over(Surface const& source, int x, int y, double opacity = 1);
    // Copies the part `area` of `source` (in source coordinates) to (x, y) as it is,
    // alpha included, without blending.
    void copy_area(Surface const& source, Rect const& area, int x, int y);
    // The colour of one pixel, for checks.
    Color pixel(int x, int y) const;

    // Whether the surface is prepared for fast drawing (see converted()).
    bool is_prepared() const { return m_prepared; }
    // Makes now what the first blit onto `target` would make (its spans or its tiles), so
    // that a picture drawn first in the middle of play costs no more than the next time.
    void prepare_drawing_onto(Surface const& target) const;
    // How many times a picture's spans or tiles were made, in the whole program, for checks.
    static std::size_t encodings_made();

    // The plain pixels. A prepared surface changed through here rather than through the
    // operations above keeps drawing its old tiles.
    SDL_Surface* sdl() const { return m_surface; }

private:
    Surface(SDL_Surface* surface, bool owned);
    // A new surface that draws the way this one does.
    RefPtr<Surface> like_this(SDL_Surface* result) const;

    // The encoded tiles of a prepared surface, row by row, made when it is first drawn
    // onto a target its spans do not suit.
    std::vector<SDL_Surface*> const& tiles() const;
    // The spans of a prepared surface, made when it is first drawn.
    PixelSpans const& spans() const;
    // After a change of pixels: the tiles and spans are made again when next drawn.
    void forget_encodings();

    SDL_Surface* m_surface;
    bool m_owned;
    // Made by converted() or copied from such a surface: prepared for fast drawing.
    bool m_prepared = false;
    mutable std::vector<SDL_Surface*> m_tiles;
    mutable std::unique_ptr<PixelSpans> m_spans;
    // An SDL surface never changes size; kept here for the drawing loops.
    int m_width;
    int m_height;
};

// Keeps a surface's pixels readable and writable while it lives (SDL wants a lock for
// some surfaces), and gives its rows as 32-bit words: for surfaces of four bytes a pixel,
// such as create() makes (ARGB8888, 0xAARRGGBB).
class PixelLock {
public:
    explicit PixelLock(SDL_Surface* surface);
    explicit PixelLock(Surface const& surface) : PixelLock(surface.sdl()) {}
    ~PixelLock();
    PixelLock(PixelLock const&) = delete;
    PixelLock& operator=(PixelLock const&) = delete;

    std::uint32_t* row(int y) const;

private:
    SDL_Surface* m_surface;
};

} // namespace vorlix
