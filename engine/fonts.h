#pragma once

// Fonts. The default face is DejaVu Sans Bold, found through fontconfig. A font is asked
// for at a "requested size" (24 for the default font, 40 for the shop's header) and
// drawn at the point size that makes the game's fixed layout work.

#include "engine/core/color.h"
#include "engine/core/ref.h"
#include "engine/core/surface.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace vorlix {

namespace fonts {
class FontModule;
}

class Font final : public RefCounted {
public:
    // The default face at a requested size; throws FatalError naming the face when it
    // cannot be found or opened. Needs a live fonts::FontModule.
    static RefPtr<Font> create(int requested_size);
    ~Font() override;

    int requested_size() const { return m_requested_size; }
    int point_size() const { return m_point_size; }
    // The height of one line of text.
    int height() const;

    // The UTF-8 text rendered with antialiasing in `color`, on `background` (opaque) when
    // given and on a transparent background otherwise, in a surface just large enough for
    // it (an empty text gives a surface of no width). ARGB8888, ready for alpha blending.
    RefPtr<Surface> render(std::string_view text, Color color, std::optional<Color> background = {}) const;
    // The size the text would have when rendered.
    Rect size_of(std::string_view text) const;

    // The point size at which a requested size is drawn: two thirds of it, rounded. With
    // DejaVu Sans Bold that fits "PAS ASSEZ D'ENNEMIS" (24) on a 210-pixel button and
    // ends "ENEMY : 999" drawn at x 1161 inside the 1280-pixel window.
    static int point_size_for(int requested_size);

    // SDL_ttf's font, for measuring glyphs; null once font rendering has shut down.
    TTF_Font* ttf() const { return m_font; }

private:
    friend class fonts::FontModule;
    Font(TTF_Font* font, int requested_size, int point_size);
    void close();

    TTF_Font* m_font;
    int m_requested_size;
    int m_point_size;
};

namespace fonts {

// The size at which the default font is requested.
constexpr int default_font_size = 24;

// A font face as fontconfig knows it, and the Debian package that brings it.
struct FaceName {
    std::string_view family;
    std::string_view style;
    std::string_view package;
};
constexpr FaceName default_face{"DejaVu Sans", "Bold", "fonts-dejavu-core"};

// The face's name as messages give it: "DejaVu Sans Bold".
std::string face_title(FaceName const& face);

// The file of exactly that face; throws FatalError naming the face and its package when it
// is missing. On a desktop fontconfig finds it (it answers every request with some font, so
// the match is checked: engine/platform/desktop/desktop_fonts.cpp); a page has the one face
// packed (engine/platform/web/browser_fonts.cpp).
std::string find_face(FaceName const& face);

// Initialises font rendering and makes the default font; the run's Session holds one
// (before the game), tests hold one per test binary or per test. Its end closes every font
// still open, so a font that outlives it is left closed rather than dangling.
class FontModule {
public:
    FontModule();
    ~FontModule();
    FontModule(FontModule const&) = delete;
    FontModule& operator=(FontModule const&) = delete;

    std::string const& face_file() const { return m_face_file; }

private:
    friend class vorlix::Font;
    friend Font& default_font();

    std::string m_face_file;
    std::vector<Font*> m_open_fonts;
    RefPtr<Font> m_default_font;
};

// The engine's default font (requested size 24). Needs a live FontModule.
Font& default_font();
// Whether a FontModule is live: a game run without one draws no text.
bool is_live();

} // namespace fonts
} // namespace vorlix
