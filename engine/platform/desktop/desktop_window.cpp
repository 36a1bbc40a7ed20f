#include "engine/platform/host.h"

#include "engine/platform/sdl/sdl_platform.h"

#include <SDL.h>
#include <algorithm>

namespace vorlix::host {

bool settle_presentation() {
    return false;
}

void fit_to_display(int& width, int& height) {
    // A screen too small for the window and its title bar gets a window scaled down to fit.
    int const allowance = SdlPlatform::title_bar_allowance;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= allowance)
        return;
    double const fit =
        std::min(static_cast<double>(usable.w) / width, static_cast<double>(usable.h - allowance) / height);
    if (fit < 1) {
        width = std::max(1, static_cast<int>(width * fit));
        height = std::max(1, static_cast<int>(height * fit));
    }
}

std::uint32_t window_flags() {
    return SDL_WINDOW_RESIZABLE;
}

bool takes_touches() {
    // A desktop's touch screen stays the mouse SDL makes of it.
    return false;
}

bool switches_fullscreen() {
    return true;
}

bool pointer_is_a_finger() {
    return false;
}

void fill_screen(bool) {
    // The window switches itself (SdlPlatform).
}

std::optional<bool> fills_screen() {
    return std::nullopt;
}

void tell_playing(bool) {
    // A desktop window has no buttons of its own around the game.
}

void delay(std::uint32_t milliseconds) {
    SDL_Delay(milliseconds);
}

bool paces_frames() {
    return false;
}

void run_frames(Frames& frames) {
    // The desktop's loop blocks between frames; the game's clock waits out the cap.
    while (frames.frame()) {
    }
}

std::optional<std::filesystem::path> take_handed_file() {
    return std::nullopt;
}

bool offers_files() {
    return false;
}

bool offer_file(std::filesystem::path const&, std::string const&) {
    return false;
}

} // namespace vorlix::host
