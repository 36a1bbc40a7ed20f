#include "app/program.h"

#include <cstdlib>
#include <span>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// Best scores and settings live under the home folder; a browser keeps it in IndexedDB,
// read back before the run starts. Under node (replays) there is nothing to keep.
// clang-format off
EM_ASYNC_JS(void, open_browser_storage, (), {
    if (typeof indexedDB == "undefined")
        return;
    var home = "/home/web_user";
    FS.mkdirTree(home);
    FS.mount(IDBFS, {}, home);
    await new Promise(function(resolve) {
        FS.syncfs(true, function(error) {
            if (error)
                err("vorlix: cannot read the saved files in the browser: " + error);
            resolve();
        });
    });
});
// clang-format on
#endif

int main(int argc, char** argv) {
#ifdef __EMSCRIPTEN__
    // A page has no DISPLAY: its canvas is the display, asked for by name.
    setenv("SDL_VIDEODRIVER", "emscripten", 0);
    open_browser_storage();
#endif
    return vorlix::run_program(
        std::span<char const* const>(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)));
}
