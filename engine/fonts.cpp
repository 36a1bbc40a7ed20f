/*
 * Opens fonts through SDL_ttf and renders text into surfaces, all under the one live FontModule
 * that s_module points to. The module starts SDL_ttf, finds the face file and opens the default
 * font; each Font enters itself in the module's list of open fonts. The module's end closes
 * whatever is still on that list, so a Font object may outlive it, but its measuring and rendering
 * then fail their check.
 */
#include "engine/fonts.h"

#include "engine/core/contract.h"
#include "engine/platform/host.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <algorithm>

namespace vorlix {

namespace {

// The live module; plain data, so nothing runs at load time.
fonts::FontModule* s_module = nullptr;

fonts::FontModule& module() {
    verify(s_module != nullptr, "Fonts need a live FontModule.");
    return *s_module;
}

} // namespace

RefPtr<Font> Font::create(int requested_size) {
    // Checks for a live module first; the constructor relies on that when it uses s_module
    // unchecked.
    auto& fonts = module();
    int const point_size = point_size_for(requested_size);
    TTF_Font* font = TTF_OpenFont(fonts.m_face_file.c_str(), point_size);
    if (!font) {
        throw FatalError("Cannot open the font " + fonts::face_title(fonts::default_face) + " at " +
                         fonts.m_face_file + ": " + TTF_GetError());
    }
    return RefPtr<Font>(new Font(font, requested_size, point_size), AdoptTag{});
}

Font::Font(TTF_Font* font, int requested_size, int point_size)
    : m_font(font), m_requested_size(requested_size), m_point_size(point_size) {
    // A plain pointer, not a reference: the list does not keep a font alive, and close() takes it
    // out.
    s_module->m_open_fonts.push_back(this);
}

Font::~Font() {
    close();
}

void Font::close() {
    // A font closed by the module comes here again from its own destructor, when s_module may
    // already be null, so a second call must stop before using it.
    if (!m_font)
        return;
    TTF_CloseFont(m_font);
    m_font = nullptr;
    std::erase(s_module->m_open_fonts, this);
}

int Font::point_size_for(int requested_size) {
    verify(requested_size > 0, "The font size must be positive.");
    // Two thirds of the requested size, rounded to the nearest whole number: 16 gives 33 / 3 = 11,
    // and 20 gives 41 / 3 = 13.
    return std::max(1, (requested_size * 2 + 1) / 3);
}

int Font::height() const {
    verify(m_font != nullptr, "Fonts need a live FontModule.");
    return TTF_FontHeight(m_font);
}

Rect Font::size_of(std::string_view text) const {
    verify(m_font != nullptr, "Fonts need a live FontModule.");
    int width = 0;
    int height = 0;
    // The copy adds the ending zero that SDL_ttf needs and a string_view need not have.
    if (TTF_SizeUTF8(m_font, std::string(text).c_str(), &width, &height) != 0)
        throw FatalError(std::string("Cannot measure a text: ") + TTF_GetError());
    // At least the font's own height, so an empty text still measures as one line, 0 wide.
    return {0, 0, width, std::max(height, TTF_FontHeight(m_font))};
}

RefPtr<Surface> Font::render(std::string_view text, Color color, std::optional<Color> background) const {
    verify(m_font != nullptr, "Fonts need a live FontModule.");
    std::string const utf8(text);
    RefPtr<Surface> ink;
    if (utf8.empty()) {
        // SDL_ttf refuses to render a text of no width, so an empty one becomes a surface 0 wide
        // that keeps the font's height.
        ink = Surface::create(0, TTF_FontHeight(m_font));
    } else {
        // Blended: antialiased against transparency, and as tall as the glyphs need, so
        // accents above the capitals (É, È, Û) are not cut.
        SDL_Surface* rendered =
            TTF_RenderUTF8_Blended(m_font, utf8.c_str(), SDL_Color{color.r, color.g, color.b, 255});
        if (!rendered)
            throw FatalError("Cannot render the text \"" + utf8 + "\": " + TTF_GetError());
        ink = Surface::adopt(rendered);
        if (rendered->format->format != SDL_PIXELFORMAT_ARGB8888)
            ink = ink->converted(SDL_PIXELFORMAT_ARGB8888);
        // SDL blits by the source's blend mode, so the blit onto the canvas below depends on this.
        SDL_SetSurfaceBlendMode(ink->sdl(), SDL_BLENDMODE_BLEND);
    }
    if (!background)
        return ink;
    // Blended onto an opaque canvas, so the result is exactly opaque everywhere; blending
    // onto one with an alpha channel would leave the antialiased edges slightly see-through.
    SDL_Surface* canvas =
        SDL_CreateRGBSurfaceWithFormat(0, ink->width(), ink->height(), 32, SDL_PIXELFORMAT_RGB888);
    if (!canvas)
        throw FatalError(std::string("Cannot render a text: ") + SDL_GetError());
    auto const opaque = Surface::adopt(canvas);
    SDL_FillRect(canvas, nullptr, SDL_MapRGB(canvas->format, background->r, background->g, background->b));
    SDL_BlitSurface(ink->sdl(), nullptr, canvas, nullptr);
    return opaque->converted(SDL_PIXELFORMAT_ARGB8888);
}

namespace fonts {

std::string face_title(FaceName const& face) {
    return std::string(face.family) + " " + std::string(face.style);
}

std::string find_face(FaceName const& face) {
    std::string const not_found =
        "Cannot find the font " + face_title(face) + " (Debian package " + std::string(face.package) + ")";
    return host::face_file(face, not_found);
}

FontModule::FontModule() {
    verify(s_module == nullptr, "There is only one font module at a time.");
    if (TTF_Init() != 0)
        throw FatalError(std::string("Cannot start font rendering: ") + TTF_GetError());
    // Set before Font::create(), which asks module() for the face file and enters the new font in
    // its list.
    s_module = this;
    try {
        m_face_file = find_face(default_face);
        m_default_font = Font::create(default_font_size);
    } catch (...) {
        // The destructor does not run for a constructor that throws, so SDL_ttf and s_module are
        // put back here.
        s_module = nullptr;
        TTF_Quit();
        throw;
    }
}

FontModule::~FontModule() {
    m_default_font.clear();
    // Fonts still held elsewhere (class constants, widgets) are closed now: SDL_ttf must
    // not outlive its fonts.
    while (!m_open_fonts.empty())
        m_open_fonts.back()->close();
    // Cleared only after the loop, since close() goes through s_module to take each font off the
    // list, which is also what ends the loop.
    s_module = nullptr;
    TTF_Quit();
}

Font& default_font() {
    return *module().m_default_font;
}

bool is_live() {
    return s_module != nullptr;
}

} // namespace fonts
} // namespace vorlix
