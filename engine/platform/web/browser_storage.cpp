#include "engine/platform/host.h"

#include "engine/core/app_name.h"

#include <cerrno>
#include <cstdio>
#include <emscripten.h>
#include <string>
#include <unistd.h>

// Emscripten's JavaScript functions are C functions, declared at the top level.
// clang-format off
// The files were read before main (browser_storage.js, a pre-js): what happened is told
// here, under the program's name.
EM_JS(void, open_browser_storage, (char const* prefix), {
    if (Module.keptFilesProblem)
        err(UTF8ToString(prefix) + Module.keptFilesProblem);
    if (Module.keptFilesOwned === false)
        err(UTF8ToString(prefix) + "the game is open in another tab: this one keeps no scores nor settings");
});

EM_JS(void, keep_browser_storage, (char const* prefix), {
    // Only the tab that holds the kept files writes them.
    if (typeof IDBFS == "undefined" || Module.keptFilesOwned !== true)
        return;
    // One copy at a time: two in flight could finish out of order, the older copy last,
    // and leave IndexedDB with what was written before the newest file. A file written
    // while one runs is copied by one more when it ends.
    var state = Module.keptFilesCopy || (Module.keptFilesCopy = { running: false, again: false });
    if (state.running) {
        state.again = true;
        return;
    }
    var told = UTF8ToString(prefix);
    var copy = function() {
        state.running = true;
        state.again = false;
        FS.syncfs(false, function(error) {
            if (error)
                err(told + "cannot keep the saved files in the browser: " + error);
            state.running = false;
            if (state.again)
                copy();
        });
    };
    copy();
});
// The same test as the copy's: a tab without IndexedDB, or beside the one holding the
// files, writes them to the page's memory alone.
EM_JS(int, browser_storage_lasts, (), {
    return typeof IDBFS != "undefined" && Module.keptFilesOwned === true ? 1 : 0;
});
// clang-format on

namespace vorlix::host {

namespace {
// The application's name and a colon, as every error line begins.
std::string error_prefix() {
    return std::string(app_name()) + ": ";
}
} // namespace

void open_kept_files() {
    open_browser_storage(error_prefix().c_str());
}

void keep_files() {
    keep_browser_storage(error_prefix().c_str());
}

bool files_last() {
    return browser_storage_lasts() != 0;
}

int rename_without_replacing(std::filesystem::path const& from, std::filesystem::path const& to) {
    // A page's file system has neither renameat2 nor hard links, and one page writes it.
    if (::access(to.c_str(), F_OK) == 0)
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

} // namespace vorlix::host
