#pragma once

// The pictures of the visible feedback: glows, rings, sparks, pictures at an opacity, text
// with a shadow, and the canvases that animate them. The UI group tells pictures apart
// by identity, so a picture it has drawn is never drawn into again for the next frame: an
// effect that changes shows another picture, made anew or taken in turn from a canvas.

#include "engine/core/color.h"
#include "engine/core/surface.h"

#include <array>
#include <span>
#include <string_view>

namespace vorlix {

class Font;

namespace effect_pictures {

// A transparent picture of the given size.
RefPtr<Surface> transparent(int width, int height);
// Makes every pixel transparent.
void clear(Surface& target);

// A disc of `radius` whose colour is `color` at the centre and fades to nothing at the edge
// (alpha falling with the square of the distance); (2 × radius) pixels square.
RefPtr<Surface> glow(int radius, Color color);

// Draws the part `portion` (0 to 1) of a ring centred on (x, y), clockwise from the top:
// the pixels between radius − thickness and radius from the centre, edges smoothed over
// one pixel. Only the band is visited, so a large ring costs little.
void draw_ring(Surface& target, double x, double y, int radius, int thickness, Color color,
               double portion = 1);
// The same ring on a transparent square of (2 × radius) pixels.
RefPtr<Surface> ring(int radius, int thickness, Color color, double portion = 1);

// One spark of a burst: it leaves the centre at `angle` (radians) and `speed` (pixels per
// second) and shrinks from `size` pixels to nothing over the burst.
struct Spark {
    double angle;
    double speed;
    int size;
    Color color;
};
// Draws the sparks `age` seconds into a burst of `duration`, around the target's centre.
// They slow down to a stop as they go.
void draw_sparks(Surface& target, std::span<Spark const> sparks, double age, double duration);

// Two transparent pictures of one size handed out in turn, each cleared as it is handed out:
// an effect drawn anew every frame gets a picture of another identity without making one.
class Canvas {
public:
    Canvas(int width, int height);
    RefPtr<Surface> const& next();

private:
    std::array<RefPtr<Surface>, 2> m_pictures;
    std::size_t m_last = 1;
};

// One picture shown at a changing opacity: drawn into a canvas only when the opacity moves
// to another of `steps` steps, and the picture itself at full opacity.
class Fading {
public:
    explicit Fading(RefPtr<Surface> picture, int steps = 16);
    RefPtr<Surface> const& at(double opacity);
    RefPtr<Surface> const& picture() const { return m_picture; }

private:
    RefPtr<Surface> m_picture;
    int m_steps;
    Canvas m_canvas;
    RefPtr<Surface> m_shown;
    int m_step = -1;
};

// The text in `color` over a dark shadow two pixels down and right, so that it reads on
// any scenery. Needs live font rendering.
RefPtr<Surface> shadowed_text(Font const& font, std::string_view text, Color color);

// A plain rectangle in `color`, alpha included.
RefPtr<Surface> panel(int width, int height, Color color);

// The text in `color` inside a dark outline `thickness` pixels wide all around, over the
// same shadow as shadowed_text: it reads on scenery of any colour, its own included.
RefPtr<Surface> outlined_text(Font const& font, std::string_view text, Color color, int thickness = 2);

// Copies `source` into `target` (same size) with every pixel made opaque: a picture of the
// window, whose alpha means nothing, shown as a sprite.
void copy_opaque(Surface& target, Surface const& source);

} // namespace effect_pictures
} // namespace vorlix
