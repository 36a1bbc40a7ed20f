#pragma once

// The feedback's words: French text in the game's face with a shadow that reads on any
// scenery, and lines laid out on a dark panel.

#include "engine/core/color.h"
#include "engine/core/surface.h"

#include <map>
#include <span>
#include <string_view>

namespace vorlix {

class Font;

class TextLayout {
public:
    // Sizes asked of the font (drawn at two thirds of it).
    static constexpr int hud_size = 24;
    static constexpr int score_size = 36;
    static constexpr int hint_size = 30;
    static constexpr int banner_size = 72;
    static constexpr int pause_size = 120;

    // Makes the fonts of every size above now, so that memory stays flat from the first
    // game on; without live font rendering (some headless tests) every text is empty.
    TextLayout();
    ~TextLayout();
    TextLayout(TextLayout const&) = delete;
    TextLayout& operator=(TextLayout const&) = delete;

    // `words` in `color` over a dark shadow two pixels down and right.
    RefPtr<Surface> text(int size, std::string_view words, Color color) const;
    // `words` in `color` inside a dark outline all around, for text over a busy field.
    RefPtr<Surface> outlined(int size, std::string_view words, Color color) const;

    // The lines centred one below the other on a dark panel 48 pixels wider than the widest:
    // each line `line_height` pixels below the last, or its own height and 6 pixels when
    // `line_height` is 0, between margins of `top` and `bottom` pixels.
    struct Spacing {
        int top;
        int line_height;
        int bottom;
    };
    static RefPtr<Surface> panel(std::span<RefPtr<Surface> const> lines, Spacing spacing, Color background);

private:
    std::map<int, RefPtr<Font>> m_fonts;
};

} // namespace vorlix
