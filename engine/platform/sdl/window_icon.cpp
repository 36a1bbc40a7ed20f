/*
 * Finds the window's PNG icon and hands it to SDL. An icon installed alongside the program's bin
 * or games directory wins over the development tree's; an empty path means neither was found, and
 * set_window_icon answers it with false.
 */
#include "engine/platform/sdl/window_icon.h"

#include <SDL.h>
#include <SDL_image.h>
#include <system_error>

#ifndef VORLIX_DEVELOPMENT_ICON
#error "The build names the development tree's window icon in VORLIX_DEVELOPMENT_ICON."
#endif

namespace vorlix {

namespace fs = std::filesystem;

namespace {

bool file_exists(fs::path const& path) {
    std::error_code error;
    // With the error_code overload, a path that cannot be examined counts as absent instead of
    // throwing.
    return fs::is_regular_file(path, error);
}

} // namespace

fs::path find_window_icon(fs::path const& executable_dir, fs::path const& development_icon) {
    // SDL's base path ends in a separator, which leaves the filename empty; parent_path then
    // strips only that. So /usr/bin/ becomes /usr/bin, and the icon is sought under /usr/share.
    fs::path const bin = executable_dir.has_filename() ? executable_dir : executable_dir.parent_path();
    fs::path const installed =
        bin.parent_path() / "share/icons/hicolor/128x128/apps/io.github.vorlix.Vorlix.png";
    if ((bin.filename() == "bin" || bin.filename() == "games") && file_exists(installed))
        return installed;
    if (file_exists(development_icon))
        return development_icon;
    return {};
}

fs::path window_icon_path() {
    // Without the program's own directory only the development tree's icon can be found.
    fs::path directory;
    if (char* base = SDL_GetBasePath()) {
        directory = base;
        SDL_free(base);
    }
    return find_window_icon(directory, VORLIX_DEVELOPMENT_ICON);
}

bool set_window_icon(SDL_Window* window, fs::path const& png) {
    if (!window || png.empty())
        return false;
    SDL_Surface* icon = IMG_Load(png.c_str());
    if (!icon)
        return false;
    // SDL copies the pixels, so the surface can go at once.
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
    return true;
}

} // namespace vorlix
