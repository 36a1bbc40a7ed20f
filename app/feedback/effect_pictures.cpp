#include "app/feedback/effect_pictures.h"

#include "engine/fonts.h"

#include <SDL.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace vorlix::effect_pictures {

namespace {

// Pixels of a surface made by Surface::create or converted to ARGB8888, as 32-bit words
// 0xAARRGGBB, with the lock SDL may want around them.
class Pixels {
public:
    explicit Pixels(SDL_Surface* surface) : m_surface(surface) { SDL_LockSurface(m_surface); }
    ~Pixels() { SDL_UnlockSurface(m_surface); }
    Pixels(Pixels const&) = delete;
    Pixels& operator=(Pixels const&) = delete;

    Uint32* row(int y) {
        return reinterpret_cast<Uint32*>(static_cast<Uint8*>(m_surface->pixels) + y * m_surface->pitch);
    }

private:
    SDL_Surface* m_surface;
};

Uint32 argb(Color color, double alpha) {
    auto const a = static_cast<Uint32>(std::lround(std::clamp(alpha, 0.0, 255.0)));
    return (a << 24) | (Uint32{color.r} << 16) | (Uint32{color.g} << 8) | Uint32{color.b};
}

// A copy in ARGB8888 whose pixels may be changed before it is first drawn.
RefPtr<Surface> argb_copy(Surface const& source) {
    return source.converted(SDL_PIXELFORMAT_ARGB8888);
}

// A plain copy (drawn without encoded tiles, so drawing it makes nothing new) in ARGB8888.
RefPtr<Surface> plain_copy(Surface const& source) {
    auto copy = Surface::create(source.width(), source.height());
    copy->copy_area(source, source.rect(), 0, 0);
    return copy;
}

template <typename Change> RefPtr<Surface> changed_copy(Surface const& source, Change change) {
    auto copy = plain_copy(source);
    Pixels pixels(copy->sdl());
    for (int y = 0; y < copy->height(); ++y) {
        Uint32* row = pixels.row(y);
        for (int x = 0; x < copy->width(); ++x)
            row[x] = change(row[x]);
    }
    return copy;
}

} // namespace

RefPtr<Surface> transparent(int width, int height) {
    auto surface = Surface::create(width, height);
    clear(*surface);
    return surface;
}

void clear(Surface& target) {
    target.fill({0, 0, 0, 0});
}

void draw_over(Surface& target, Surface const& source, int x, int y, double opacity) {
    Rect const area = source.rect().move(x, y).clip(target.rect());
    auto const scale = static_cast<Uint32>(std::lround(std::clamp(opacity, 0.0, 1.0) * 256));
    if (area.empty() || scale == 0)
        return;
    // Read in place when already in the format the loops read.
    RefPtr<Surface> const copy =
        source.pixel_format() == SDL_PIXELFORMAT_ARGB8888 ? RefPtr<Surface>() : argb_copy(source);
    Pixels from(copy ? copy->sdl() : source.sdl());
    Pixels to(target.sdl());
    int const left = area.x;
    int const right = area.right();
    for (int row = area.y; row < area.bottom(); ++row) {
        Uint32 const* source_row = from.row(row - y);
        Uint32* target_row = to.row(row);
        for (int column = left; column < right; ++column) {
            Uint32 const s = source_row[column - x];
            Uint32 const sa = ((s >> 24) * scale) >> 8;
            if (sa == 0)
                continue;
            Uint32 const d = target_row[column];
            Uint32 const da = d >> 24;
            if (sa == 255 || da == 0) {
                target_row[column] = (sa << 24) | (s & 0x00FFFFFFu);
                continue;
            }
            // Straight alpha, "over": the target's share is what the source lets through.
            Uint32 const below = da * (255 - sa);
            Uint32 const total = sa * 255 + below;
            Uint32 result = ((total + 127) / 255) << 24;
            for (int shift = 0; shift <= 16; shift += 8) {
                Uint32 const sc = (s >> shift) & 0xFF;
                Uint32 const dc = (d >> shift) & 0xFF;
                result |= ((sc * sa * 255 + dc * below + total / 2) / total) << shift;
            }
            target_row[column] = result;
        }
    }
}

RefPtr<Surface> glow(int radius, Color color) {
    auto surface = transparent(2 * radius, 2 * radius);
    Pixels pixels(surface->sdl());
    for (int y = 0; y < 2 * radius; ++y) {
        Uint32* row = pixels.row(y);
        for (int x = 0; x < 2 * radius; ++x) {
            double const distance = std::hypot(x + 0.5 - radius, y + 0.5 - radius);
            double const near = std::max(0.0, 1 - distance / radius);
            if (near > 0)
                row[x] = argb(color, color.a * near * near);
        }
    }
    return surface;
}

void draw_ring(Surface& target, double x, double y, int radius, int thickness, Color color, double portion) {
    if (portion <= 0)
        return;
    double const inner = radius - thickness;
    int const top = std::max(0, static_cast<int>(std::floor(y - radius)));
    int const bottom = std::min(target.height(), static_cast<int>(std::ceil(y + radius)) + 1);
    Pixels pixels(target.sdl());
    for (int row = top; row < bottom; ++row) {
        double const dy = row + 0.5 - y;
        if (std::abs(dy) > radius + 1)
            continue;
        // The band's two spans on this row, a pixel wider each way for the smoothed edges.
        double const outer_half = std::sqrt(std::max(0.0, radius * radius - dy * dy)) + 1;
        double const inner_half = std::abs(dy) < inner ? std::sqrt(inner * inner - dy * dy) - 1 : -1;
        std::array<std::pair<double, double>, 2> const spans{
            std::pair{x - outer_half, inner_half > 0 ? x - inner_half : x + outer_half},
            std::pair{inner_half > 0 ? x + inner_half : x + outer_half, x + outer_half}};
        Uint32* target_row = pixels.row(row);
        for (auto const& [from, to] : spans) {
            int const first = std::max(0, static_cast<int>(std::floor(from)));
            int const last = std::min(target.width(), static_cast<int>(std::ceil(to)) + 1);
            for (int column = first; column < last; ++column) {
                double const dx = column + 0.5 - x;
                double const distance = std::hypot(dx, dy);
                double const cover =
                    std::clamp(radius - distance, 0.0, 1.0) * std::clamp(distance - inner, 0.0, 1.0);
                if (cover <= 0)
                    continue;
                if (portion < 1) {
                    // Clockwise from the top: y grows downwards on the window.
                    double angle = std::atan2(dx, -dy);
                    if (angle < 0)
                        angle += 2 * std::numbers::pi;
                    if (angle / (2 * std::numbers::pi) >= portion)
                        continue;
                }
                target_row[column] = argb(color, color.a * cover);
            }
        }
    }
}

RefPtr<Surface> ring(int radius, int thickness, Color color, double portion) {
    auto surface = transparent(2 * radius, 2 * radius);
    draw_ring(*surface, radius, radius, radius, thickness, color, portion);
    return surface;
}

void draw_sparks(Surface& target, std::span<Spark const> sparks, double age, double duration) {
    double const progress = std::clamp(age / duration, 0.0, 1.0);
    // Slowing to a stop at the end: the distance is the integral of speed × (1 − progress).
    double const travelled = duration * (progress - progress * progress / 2);
    double const centre_x = target.width() / 2.0;
    double const centre_y = target.height() / 2.0;
    for (auto const& spark : sparks) {
        int const size = static_cast<int>(std::lround(spark.size * (1 - progress)));
        if (size <= 0)
            continue;
        double const distance = spark.speed * travelled;
        int const x = static_cast<int>(std::lround(centre_x + std::cos(spark.angle) * distance - size / 2.0));
        int const y = static_cast<int>(std::lround(centre_y + std::sin(spark.angle) * distance - size / 2.0));
        Color color = spark.color;
        color.a = static_cast<std::uint8_t>(std::lround(color.a * (1 - progress * progress)));
        target.fill_rect({x, y, size, size}, color);
    }
}

RefPtr<Surface> faded(Surface const& source, double opacity) {
    double const factor = std::clamp(opacity, 0.0, 1.0);
    return changed_copy(source, [factor](Uint32 pixel) {
        auto const alpha = static_cast<Uint32>(std::lround((pixel >> 24) * factor));
        return (alpha << 24) | (pixel & 0x00FFFFFFu);
    });
}

Canvas::Canvas(int width, int height) : m_pictures{transparent(width, height), transparent(width, height)} {}

RefPtr<Surface> const& Canvas::next() {
    m_last = 1 - m_last;
    clear(*m_pictures[m_last]);
    return m_pictures[m_last];
}

Fading::Fading(RefPtr<Surface> picture, int steps)
    : m_picture(std::move(picture)), m_steps(steps), m_canvas(m_picture->width(), m_picture->height()) {}

RefPtr<Surface> const& Fading::at(double opacity) {
    int const step = std::clamp(static_cast<int>(std::lround(opacity * m_steps)), 0, m_steps);
    if (step == m_steps)
        return m_picture;
    if (step != m_step) {
        m_step = step;
        m_shown = m_canvas.next();
        draw_over(*m_shown, *m_picture, 0, 0, static_cast<double>(step) / m_steps);
    }
    return m_shown;
}

RefPtr<Surface> shadowed_text(Font const& font, std::string_view text, Color color) {
    auto const front = font.render(text, color);
    auto const shadow = font.render(text, {0, 0, 0, 255});
    auto surface = transparent(front->width() + 2, front->height() + 2);
    draw_over(*surface, *shadow, 2, 2);
    draw_over(*surface, *front, 0, 0);
    return surface;
}

RefPtr<Surface> panel(int width, int height, Color color) {
    auto surface = Surface::create(width, height);
    surface->fill(color);
    return surface;
}

RefPtr<Surface> outlined_text(Font const& font, std::string_view text, Color color, int thickness) {
    auto const front = font.render(text, color);
    auto const dark = font.render(text, {0, 0, 0, 255});
    int const margin = thickness;
    auto surface = transparent(front->width() + 2 * margin + 2, front->height() + 2 * margin + 2);
    // The shadow, then the outline: the text stamped dark at every offset within the ring.
    draw_over(*surface, *dark, margin + 2, margin + 2);
    for (int dy = -thickness; dy <= thickness; ++dy)
        for (int dx = -thickness; dx <= thickness; ++dx)
            if ((dx != 0 || dy != 0) && dx * dx + dy * dy <= thickness * thickness + 1)
                draw_over(*surface, *dark, margin + dx, margin + dy);
    draw_over(*surface, *front, margin, margin);
    return surface;
}

void copy_opaque(Surface& target, Surface const& source) {
    target.copy_area(source, source.rect(), 0, 0);
    Pixels pixels(target.sdl());
    for (int y = 0; y < target.height(); ++y) {
        Uint32* row = pixels.row(y);
        for (int x = 0; x < target.width(); ++x)
            row[x] |= 0xFF000000u;
    }
}

} // namespace vorlix::effect_pictures
