#include "engine/drawing/fps_sprite.h"

#include "engine/fonts.h"
#include "engine/game.h"

#include <SDL_ttf.h>
#include <cmath>
#include <string>

namespace vorlix {

FpsSprite::FpsSprite() {
    image = empty();
}

RefPtr<Surface> const& FpsSprite::empty() {
    static RefPtr<Surface> const surface = Surface::create(0, 0);
    return surface;
}

void FpsSprite::update() {
    // Text needs a live font module (it keeps SDL_ttf initialised); without one, as in
    // headless tests, the overlay shows nothing.
    if (!game().log_fps || TTF_WasInit() == 0) {
        image = empty();
        m_shown_fps = -1;
        return;
    }
    // Written with no decimal places, as text formatting rounds: a half goes to the even
    // neighbour (62.5 shows 62), and whole-millisecond frames make halves common.
    auto const fps = static_cast<long>(std::nearbyint(game().clock.get_fps()));
    if (fps == m_shown_fps)
        return;
    image = fonts::default_font().render(std::to_string(fps) + " FPS", {255, 255, 255});
    m_shown_fps = fps;
}

} // namespace vorlix
