#pragma once

// The reference partial repaints are checked against: the window painted the plain way,
// the background copied, then every member of the world group and of the UI group drawn
// whole, in draw order.

#include "engine/systems/rendering.h"

#include <SDL.h>
#include <map>

namespace vorlix::testing {

class FullRepaint {
public:
    // How each member's picture is drawn: by Surface::blit, as the renderer draws it, or by
    // SDL's own blit of a run-length encoded copy, which prepared pictures must equal.
    enum class Blits { surface, sdl_encoded };

    explicit FullRepaint(Blits blits = Blits::surface) : m_blits(blits) {}
    ~FullRepaint() {
        for (auto const& [picture, copy] : m_encoded)
            SDL_FreeSurface(copy);
    }
    FullRepaint(FullRepaint const&) = delete;
    FullRepaint& operator=(FullRepaint const&) = delete;

    // Paints `picture` (the window's size) as a full repaint of `renderer` would; the UI
    // group is left out when `with_ui` is false.
    void paint(Surface& picture, RenderingSystem& renderer, bool with_ui = true) {
        picture.copy_area(*renderer.background(), renderer.background()->rect(), 0, 0);
        for (auto group : {RenderingGroup::DEFAULT, RenderingGroup::UI}) {
            if (group == RenderingGroup::UI && !with_ui)
                break;
            for (auto const& sprite : renderer.group(group).sprites()) {
                if (shows_nothing(*sprite->image))
                    continue;
                if (m_blits == Blits::surface) {
                    picture.blit(*sprite->image, sprite->rect.x, sprite->rect.y);
                    continue;
                }
                SDL_Rect to{sprite->rect.x, sprite->rect.y, 0, 0};
                SDL_BlitSurface(encoded(*sprite->image), nullptr, picture.sdl(), &to);
            }
        }
    }

private:
    // Window-sized scenery that is wholly transparent changes no pixel: leaving it out
    // spares the encoding SDL makes again for every other surface a prepared picture is
    // drawn on. Pictures live as long as the run, so their addresses name them here.
    bool shows_nothing(Surface const& picture) {
        if (picture.width() < 1280)
            return false;
        auto [found, added] = m_transparent.try_emplace(&picture, true);
        for (int y = 0; added && y < picture.height() && found->second; ++y)
            for (int x = 0; x < picture.width() && found->second; ++x)
                found->second = picture.pixel(x, y).a == 0;
        return found->second;
    }

    SDL_Surface* encoded(Surface const& picture) {
        auto& copy = m_encoded[&picture];
        if (!copy) {
            copy = SDL_ConvertSurfaceFormat(picture.sdl(), picture.pixel_format(), 0);
            SDL_SetSurfaceBlendMode(copy, SDL_BLENDMODE_BLEND);
            SDL_SetSurfaceRLE(copy, 1);
        }
        return copy;
    }

    Blits m_blits;
    std::map<Surface const*, bool> m_transparent;
    std::map<Surface const*, SDL_Surface*> m_encoded;
};

} // namespace vorlix::testing
