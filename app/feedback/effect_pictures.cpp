/*
 * Draws the feedback's pictures, pixel by pixel or from rendered text. glow and draw_ring replace
 * whole pixels under a PixelLock, while text and fading are laid on with draw_over. Canvas swaps
 * between two surfaces, and Fading draws into its own Canvas only when its opacity step changes. A
 * picture taken from a Canvas lasts through the following next() and is cleared by the one after.
 */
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

Uint32 argb(Color color, double alpha) {
    // Clamped before it is shifted, so that alpha stays within its byte: 127.5 rounds to 128, and
    // 300 is held at 255.
    auto const a = static_cast<Uint32>(std::lround(std::clamp(alpha, 0.0, 255.0)));
    return (a << 24) | (Uint32{color.r} << 16) | (Uint32{color.g} << 8) | Uint32{color.b};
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

RefPtr<Surface> glow(int radius, Color color) {
    auto surface = transparent(2 * radius, 2 * radius);
    PixelLock const pixels(*surface);
    for (int y = 0; y < 2 * radius; ++y) {
        Uint32* row = pixels.row(y);
        for (int x = 0; x < 2 * radius; ++x) {
            // Measured from the pixel's middle, hence the 0.5. Halfway out, near is 0.5 and alpha
            // a quarter of the colour's; from the radius outwards the pixels stay transparent.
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
    PixelLock const pixels(target);
    for (int row = top; row < bottom; ++row) {
        double const dy = row + 0.5 - y;
        if (std::abs(dy) > radius + 1)
            continue;
        // The band's two spans on this row, a pixel wider each way for the smoothed edges.
        double const outer_half = std::sqrt(std::max(0.0, radius * radius - dy * dy)) + 1;
        // A row that misses the hole gets -1 and is crossed in one span. With radius 10 and
        // thickness 3, the row at dy 8 is such a one; at dy 0.5 the value is about 5.98, and the
        // columns between the spans are skipped.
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
                // One ramp for the outer edge times one for the inner. In a ring from 7 to 10,
                // distance 9.4 gives 0.6, 8.5 gives 1 and 7.25 gives 0.25. A column that lies in
                // both spans is written twice with the same value.
                double const cover =
                    std::clamp(radius - distance, 0.0, 1.0) * std::clamp(distance - inner, 0.0, 1.0);
                if (cover <= 0)
                    continue;
                if (portion < 1) {
                    // Clockwise from the top: y grows downwards on the window.
                    double angle = std::atan2(dx, -dy);
                    // atan2 gives the left half negative angles; a full turn is added so that they
                    // run on from π to 2π. With portion 0.25, a pixel straight above is drawn, and
                    // one exactly to the right, at a quarter turn, is not.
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
        // A spark is gone once its size rounds to 0, which can be before the end: size 4 at
        // progress 0.9 is 0.4.
        int const size = static_cast<int>(std::lround(spark.size * (1 - progress)));
        if (size <= 0)
            continue;
        // At 200 pixels per second, a burst of 0.6 seconds ends 200 × 0.3 = 60 pixels out, half
        // the way full speed would go.
        double const distance = spark.speed * travelled;
        int const x = static_cast<int>(std::lround(centre_x + std::cos(spark.angle) * distance - size / 2.0));
        int const y = static_cast<int>(std::lround(centre_y + std::sin(spark.angle) * distance - size / 2.0));
        Color color = spark.color;
        // Alpha falls slowly at first: 255 is still 191 at half time.
        color.a = static_cast<std::uint8_t>(std::lround(color.a * (1 - progress * progress)));
        target.fill_rect({x, y, size, size}, color);
    }
}

Canvas::Canvas(int width, int height) : m_pictures{transparent(width, height), transparent(width, height)} {}

RefPtr<Surface> const& Canvas::next() {
    m_last = 1 - m_last;
    clear(*m_pictures[m_last]);
    return m_pictures[m_last];
}

// The canvas is sized from m_picture, as the parameter has been moved from; this relies on
// m_picture being declared before m_canvas.
Fading::Fading(RefPtr<Surface> picture, int steps)
    : m_picture(std::move(picture)), m_steps(steps), m_canvas(m_picture->width(), m_picture->height()) {}

RefPtr<Surface> const& Fading::at(double opacity) {
    // With 16 steps, opacity 0.5 is step 8, and 0.97 rounds up to 16, the picture itself.
    int const step = std::clamp(static_cast<int>(std::lround(opacity * m_steps)), 0, m_steps);
    if (step == m_steps)
        return m_picture;
    // m_step starts at -1, which no opacity gives, so the first call below full opacity draws.
    // Full opacity leaves m_step and m_shown alone, and a return to the same step reuses the
    // drawing.
    if (step != m_step) {
        m_step = step;
        m_shown = m_canvas.next();
        m_shown->draw_over(*m_picture, 0, 0, static_cast<double>(step) / m_steps);
    }
    return m_shown;
}

RefPtr<Surface> shadowed_text(Font const& font, std::string_view text, Color color) {
    auto const front = font.render(text, color);
    auto const shadow = font.render(text, {0, 0, 0, 255});
    // Two pixels larger each way, to hold the shadow's offset.
    auto surface = transparent(front->width() + 2, front->height() + 2);
    surface->draw_over(*shadow, 2, 2);
    surface->draw_over(*front, 0, 0);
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
    surface->draw_over(*dark, margin + 2, margin + 2);
    // The + 1 rounds the outline: at thickness 2, offset (1, 2) passes with 5 and the corner (2,
    // 2) fails with 8.
    for (int dy = -thickness; dy <= thickness; ++dy)
        for (int dx = -thickness; dx <= thickness; ++dx)
            if ((dx != 0 || dy != 0) && dx * dx + dy * dy <= thickness * thickness + 1)
                surface->draw_over(*dark, margin + dx, margin + dy);
    surface->draw_over(*front, margin, margin);
    return surface;
}

void copy_opaque(Surface& target, Surface const& source) {
    target.copy_area(source, source.rect(), 0, 0);
    // Locked only after the copy, for the pass that sets each alpha byte and keeps the colour.
    PixelLock const pixels(target);
    for (int y = 0; y < target.height(); ++y) {
        Uint32* row = pixels.row(y);
        for (int x = 0; x < target.width(); ++x)
            row[x] |= 0xFF000000u;
    }
}

} // namespace vorlix::effect_pictures
