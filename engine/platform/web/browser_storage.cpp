#include "engine/platform/host.h"

#include <cerrno>
#include <cstdio>
#include <emscripten.h>
#include <unistd.h>

// Emscripten's JavaScript functions are C functions, declared at the top level.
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

namespace vorlix::host {

void open_kept_files() {
    open_browser_storage();
}

void keep_files() {
    // clang-format off
    EM_ASM({
        if (typeof IDBFS != "undefined" && typeof indexedDB != "undefined")
            FS.syncfs(false, function(error) {
                if (error)
                    err("vorlix: cannot keep the saved files in the browser: " + error);
            });
    });
    // clang-format on
}

int rename_without_replacing(std::filesystem::path const& from, std::filesystem::path const& to) {
    // A page's file system has neither renameat2 nor hard links, and one page writes it.
    if (::access(to.c_str(), F_OK) == 0)
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

} // namespace vorlix::host
