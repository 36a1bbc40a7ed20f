#include "engine/platform/host.h"
#include "engine/platform/sdl/sdl_platform.h"

#include <SDL.h>
#include <emscripten.h>
#include <initializer_list>

// The page's script tells that the player turned away, as a window losing its focus tells
// it (web/index.html: a phone turned upright, the page left); the game decides what
// to do at its next frame.
extern "C" EMSCRIPTEN_KEEPALIVE void player_turned_away() {
    vorlix::SdlPlatform::ask_player_away();
}

// Emscripten's JavaScript functions are C functions, declared at the top level.
// clang-format off
EM_JS(int, coarse_pointer, (), {
    return typeof matchMedia == "function" && matchMedia("(pointer: coarse)").matches ? 1 : 0;
});

// The browser grants the screen only within a player's press (a click, a tap or a key a few
// seconds before), which the press on the options' row is; a refusal changes nothing.
EM_JS(void, request_fill_screen, (int on), {
    if (typeof document != "object")
        return;
    if (on && !document.fullscreenElement && document.documentElement.requestFullscreen)
        document.documentElement.requestFullscreen().catch(function() {});
    else if (!on && document.fullscreenElement)
        document.exitFullscreen().catch(function() {});
});

EM_JS(int, page_fills_screen, (), {
    return typeof document == "object" && document.fullscreenElement ? 1 : 0;
});

EM_JS(void, tell_page_playing, (int playing), {
    if (Module.onPlaying)
        Module.onPlaying(playing != 0);
});
// clang-format on

// The page's pause button: Escape pressed and let go, into SDL's queue as the keyboard's
// would come, so that it pauses (and shows in a replay) exactly as Escape does.
extern "C" EMSCRIPTEN_KEEPALIVE void vorlix_press_escape() {
    for (Uint32 const type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event event{};
        event.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
        event.key.keysym.sym = SDLK_ESCAPE;
        SDL_PushEvent(&event);
    }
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

bool pointer_is_a_finger() {
    return coarse_pointer() != 0;
}

void fill_screen(bool on) {
    request_fill_screen(on ? 1 : 0);
}

std::optional<bool> fills_screen() {
    return page_fills_screen() != 0;
}

void tell_playing(bool playing) {
    tell_page_playing(playing ? 1 : 0);
}

bool switches_fullscreen() {
    // The page takes F11 and Alt+Enter: only it can fill the screen there, and a second
    // request from the game would fight its own.
    return false;
}

} // namespace vorlix::host
