#include "engine/platform/host.h"
#include "engine/platform/sdl/sdl_platform.h"

#include <SDL.h>
#include <emscripten.h>

// The page's script tells that the player turned away, as a window losing its focus tells
// it (web/index.html: a phone turned upright, the page left); the game decides what
// to do at its next frame.
extern "C" EMSCRIPTEN_KEEPALIVE void player_turned_away() {
    vorlix::SdlPlatform::ask_player_away();
}

namespace vorlix::host {

bool settle_presentation() {
    // In a page the plain surface is drawn on the canvas, and its wait for the next
    // refresh is the browser's turn to run: without it the page would never draw.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return true;
}

void fit_to_display(int&, int&) {
    // A page has no title bar: the canvas keeps the picture's size and the page scales it.
}

std::uint32_t window_flags() {
    // The canvas keeps the picture's size; the page scales it into the browser's window.
    return 0;
}

bool takes_touches() {
    // A phone has no keys: its fingers steer the fire and click.
    return true;
}

bool switches_fullscreen() {
    // The page takes F11 and Alt+Enter: only it can fill the screen there, and a second
    // request from the game would fight its own.
    return false;
}

} // namespace vorlix::host
