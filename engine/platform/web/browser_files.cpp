#include "engine/platform/host.h"

#include <emscripten.h>

// Files between the player's machine and the program's own file system: the page copies a
// file chosen or dropped into it and queues its path (web/index.html); one is handed back as
// a download.
// clang-format off
EM_JS(int, next_handed_file, (char* path, int size), {
    var queue = Module.handedFiles;
    if (!queue || !queue.length)
        return 0;
    var next = queue.shift();
    if (lengthBytesUTF8(next) >= size)
        return -1;
    stringToUTF8(next, path, size);
    return 1;
});

EM_JS(int, in_a_browser, (), {
    return typeof document === "object" ? 1 : 0;
});

EM_JS(int, download_file, (char const* path, char const* name), {
    var bytes;
    try {
        bytes = FS.readFile(UTF8ToString(path));
    } catch (error) {
        return 0;
    }
    var link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    link.download = UTF8ToString(name);
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function() { URL.revokeObjectURL(link.href); }, 60000);
    return 1;
});
// clang-format on

namespace vorlix::host {

std::optional<std::filesystem::path> take_handed_file() {
    char path[1024];
    // A path too long for the buffer is skipped: the page makes short ones.
    for (int found; (found = next_handed_file(path, sizeof path)) != 0;)
        if (found > 0)
            return std::filesystem::path(path);
    return std::nullopt;
}

bool offers_files() {
    static bool const offers = in_a_browser() != 0;
    return offers;
}

bool offer_file(std::filesystem::path const& path, std::string const& name) {
    return offers_files() && download_file(path.c_str(), name.c_str()) != 0;
}

} // namespace vorlix::host
