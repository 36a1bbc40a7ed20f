#pragma once

// The application icon on the window's title bar and task switcher. The picture is the
// one the desktop's icon theme gets, so both always show the same icon.

#include <filesystem>

struct SDL_Window;

namespace vorlix {

// The icon for a program in `executable_dir`: in an installed layout (<prefix>/bin or
// <prefix>/games beside <prefix>/share/icons/hicolor/128x128/apps/io.github.vorlix.Vorlix.png)
// when that file exists, else `development_icon` when it exists, else an empty path.
std::filesystem::path find_window_icon(std::filesystem::path const& executable_dir,
                                       std::filesystem::path const& development_icon);
// The icon for the running program, or an empty path when there is none.
std::filesystem::path window_icon_path();

// Gives `window` the picture in `png`. An icon is a nicety: an empty path or a file that
// cannot be read leaves the window as it is and returns false, and the game goes on.
bool set_window_icon(SDL_Window* window, std::filesystem::path const& png);

} // namespace vorlix
