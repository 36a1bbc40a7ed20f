/*
 * Renders words with fonts made once per size, and stacks the resulting lines on a panel. A size
 * the constructor did not list makes the lookup throw std::out_of_range.
 */
#include "app/feedback/text_layout.h"

#include "app/feedback/effect_pictures.h"
#include "engine/fonts.h"
#include "engine/systems/sprite.h"

#include <SDL_ttf.h>
#include <algorithm>

namespace vorlix {

TextLayout::TextLayout() {
    // Without live fonts each size still gets an entry, a null one, so the lookup succeeds and the
    // text methods return the empty surface.
    for (int size : {hud_size, score_size, hint_size, banner_size, pause_size})
        m_fonts[size] = TTF_WasInit() == 0 ? nullptr : Font::create(size);
}

TextLayout::~TextLayout() = default;

RefPtr<Surface> TextLayout::text(int size, std::string_view words, Color color) const {
    auto const& font = m_fonts.at(size);
    if (!font)
        return EMPTY_SURFACE();
    return effect_pictures::shadowed_text(*font, words, color);
}

RefPtr<Surface> TextLayout::outlined(int size, std::string_view words, Color color) const {
    auto const& font = m_fonts.at(size);
    if (!font)
        return EMPTY_SURFACE();
    return effect_pictures::outlined_text(*font, words, color);
}

// Measures first, then draws with the same advance. Lines of 100x20 and 152x30 with spacing {10,
// 0, 8} give a panel 200 wide and 10 + 8 + 26 + 36 = 80 high, drawn at (50, 10) and (24, 36).
RefPtr<Surface> TextLayout::panel(std::span<RefPtr<Surface> const> lines, Spacing spacing, Color background) {
    auto advance = [&](Surface const& line) {
        return spacing.line_height ? spacing.line_height : line.height() + 6;
    };
    int width = 0;
    int height = spacing.top + spacing.bottom;
    for (auto const& line : lines) {
        width = std::max(width, line->width() + 48);
        height += advance(*line);
    }
    auto picture = effect_pictures::panel(width, height, background);
    int y = spacing.top;
    for (auto const& line : lines) {
        picture->draw_over(*line, (width - line->width()) / 2, y);
        y += advance(*line);
    }
    return picture;
}

} // namespace vorlix
