/*
 * Reads a file into memory up to a limit, and replaces one by way of a temporary file renamed over
 * it. A write goes through a fixed order: folders, temporary file, text, flush, close, rename,
 * folder flush. Temporary names carry the writer's process id and a count, which temporary_files
 * parses back to list the files of unfinished writes.
 */
#include "engine/storage/whole_file.h"

#include "engine/core/whole_number.h"
#include "engine/storage/places.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <system_error>
#include <unistd.h>

namespace vorlix::storage {

namespace fs = std::filesystem;

namespace {

void (*s_before_replace)() = nullptr;

std::string reason(int error) {
    return std::generic_category().message(error);
}

// The start of every temporary file's name for `path`: hidden, beside the file.
std::string temporary_prefix(fs::path const& path) {
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "." + std::string in
    // release builds.
    std::string prefix = ".";
    prefix += path.filename().string() + ".tmp-";
    return prefix;
}

// A name no other writer uses at the same time: with this process's id and a count.
fs::path temporary_name(fs::path const& path, unsigned count) {
    return path.parent_path() /
           (temporary_prefix(path) + std::to_string(::getpid()) + "-" + std::to_string(count));
}

// One write call may take only part of the text, so the loop drops what was accepted and goes on
// with the rest. If 4 of 10 bytes are taken, the next call starts at byte 4 with 6 left.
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
    // Gathered in a local and handed over only at end of file, so a failed or oversized read
    // returns no partial text.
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
        // Checked after each chunk, so the text grows at most one buffer past the limit, whatever
        // the file's size. Exactly limit bytes still pass; with a limit of 5000, a 9000-byte file
        // read in full chunks stops at 8192.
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
        // O_EXCL makes the open fail on an existing name instead of writing into another writer's
        // file.
        descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // A name taken by a writer that was killed: try the next.
        if (descriptor < 0 && errno != EEXIST)
            return reason(errno);
    }

    // The error comes in as an argument, so errno is read before close and unlink can change it.
    auto const give_up = [&](int error) {
        if (descriptor >= 0)
            ::close(descriptor);
        ::unlink(temporary.c_str());
        return reason(error);
    };
    // This failure is already text, while give_up takes an error number, so the clean-up is
    // written out here.
    if (auto failure = write_all(descriptor, text)) {
        ::close(descriptor);
        ::unlink(temporary.c_str());
        return failure;
    }
    // The text must reach the disk before the rename; otherwise a crash could leave the final name
    // on an empty or partial file.
    if (::fsync(descriptor) != 0)
        return give_up(errno);
    int const closed = ::close(descriptor);
    // Cleared even when close failed, so that give_up does not close the same number a second
    // time.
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
    // The close that follows may change errno, so the flush's error is kept first.
    int const error = errno;
    ::close(folder_descriptor);
    // Some file systems cannot flush a folder; they say so with EINVAL.
    if (flushed != 0 && error != EINVAL)
        return "cannot flush the folder " + folder.string() + ": " + reason(error);
    return std::nullopt;
}

std::vector<TemporaryFile> temporary_files(fs::path const& path) {
    std::vector<TemporaryFile> found;
    std::string const prefix = temporary_prefix(path);
    fs::path const folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        std::string const name = entry->path().filename().string();
        if (!name.starts_with(prefix))
            continue;
        // PID-COUNT, as temporary_name makes it.
        std::string_view const rest = std::string_view(name).substr(prefix.size());
        // For .a.txt.tmp-1234-7 the rest is 1234-7, which gives writer 1234 and count 7.
        std::size_t const dash = rest.find('-');
        if (dash == rest.npos)
            continue;
        auto const writer = parse_whole_number(rest.substr(0, dash), 1, std::numeric_limits<int>::max());
        auto const count =
            parse_whole_number(rest.substr(dash + 1), 0u, std::numeric_limits<unsigned>::max());
        // The count is parsed just to confirm the name's form; a file that merely shares the
        // prefix is skipped.
        if (writer && count)
            found.push_back({entry->path(), *writer});
    }
    return found;
}

void set_before_replace_hook_for_testing(void (*hook)()) {
    s_before_replace = hook;
}

} // namespace vorlix::storage
