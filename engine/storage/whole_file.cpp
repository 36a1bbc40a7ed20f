#include "engine/storage/whole_file.h"

#include "engine/storage/places.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace vorlix::storage {

namespace fs = std::filesystem;

namespace {

void (*s_before_replace)() = nullptr;

std::string reason(int error) {
    return std::generic_category().message(error);
}

// A name no other writer uses at the same time: hidden, beside the file, with this
// process's id and a count.
fs::path temporary_name(fs::path const& path, unsigned count) {
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "." + std::string in
    // release builds.
    std::string name = ".";
    name += path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(count);
    return path.parent_path() / name;
}

std::optional<std::string> write_all(int descriptor, std::string_view text) {
    while (!text.empty()) {
        ssize_t const written = ::write(descriptor, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return reason(errno);
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return std::nullopt;
}

} // namespace

FileText read_whole_file(fs::path const& path, std::size_t limit) {
    FileText file;
    int const descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        // Under a file rather than a folder, no file can be there either.
        if (errno == ENOENT || errno == ENOTDIR)
            return file;
        file.state = FileText::State::failed;
        file.failure = reason(errno);
        return file;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t const got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            file.state = FileText::State::failed;
            file.failure = reason(errno);
            break;
        }
        if (got == 0) {
            file.state = FileText::State::read;
            file.text = std::move(text);
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > limit) {
            file.state = FileText::State::too_large;
            break;
        }
    }
    ::close(descriptor);
    return file;
}

std::optional<std::string> replace_whole_file(fs::path const& path, std::string_view text) {
    fs::path const folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    if (auto failure = make_folders(folder))
        return failure;

    static unsigned s_count = 0;
    fs::path temporary;
    int descriptor = -1;
    while (descriptor < 0) {
        temporary = temporary_name(folder / path.filename(), s_count++);
        descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // A name taken by a writer that was killed: try the next.
        if (descriptor < 0 && errno != EEXIST)
            return reason(errno);
    }

    auto const give_up = [&](int error) {
        if (descriptor >= 0)
            ::close(descriptor);
        ::unlink(temporary.c_str());
        return reason(error);
    };
    if (auto failure = write_all(descriptor, text)) {
        ::close(descriptor);
        ::unlink(temporary.c_str());
        return failure;
    }
    if (::fsync(descriptor) != 0)
        return give_up(errno);
    int const closed = ::close(descriptor);
    descriptor = -1;
    if (closed != 0)
        return give_up(errno);

    if (s_before_replace)
        s_before_replace();
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return give_up(errno);

    // The rename itself lasts only once the folder is on disk.
    int const folder_descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_descriptor < 0)
        return "cannot flush the folder " + folder.string() + ": " + reason(errno);
    int const flushed = ::fsync(folder_descriptor);
    int const error = errno;
    ::close(folder_descriptor);
    // Some file systems cannot flush a folder; they say so with EINVAL.
    if (flushed != 0 && error != EINVAL)
        return "cannot flush the folder " + folder.string() + ": " + reason(error);
#ifdef __EMSCRIPTEN__
    // In a browser the files live in memory; the page's IndexedDB keeps them.
    // clang-format off
    EM_ASM({
        if (typeof IDBFS != "undefined" && typeof indexedDB != "undefined")
            FS.syncfs(false, function(error) {
                if (error)
                    err("vorlix: cannot keep the saved files in the browser: " + error);
            });
    });
    // clang-format on
#endif
    return std::nullopt;
}

void set_before_replace_hook_for_testing(void (*hook)()) {
    s_before_replace = hook;
}

} // namespace vorlix::storage
