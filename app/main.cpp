#include "app/identity.h"
#include "app/program.h"
#include "engine/core/app_name.h"
#include "engine/platform/host.h"

#include <cstdlib>
#include <span>

int main(int argc, char** argv) {
#ifdef __EMSCRIPTEN__
    // A page has no DISPLAY: its canvas is the display, asked for by name.
    setenv("SDL_VIDEODRIVER", "emscripten", 0);
#endif
    // Best scores and settings live under the home folder, which a browser keeps in
    // IndexedDB: read back before the run starts, telling problems under the game's name.
    vorlix::set_app_name(vorlix::game_name);
    vorlix::host::open_kept_files();
    return vorlix::run_program(
        std::span<char const* const>(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)));
}
