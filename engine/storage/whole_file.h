#pragma once

// Files read and written whole. A write never leaves a half-written file: the new text goes
// to a temporary file in the same folder, is flushed to disk and renamed over the old file,
// and the folder is flushed too, so after a crash or a power cut the file holds either the
// old text or the new, whole. Failures come back as one-line reasons, never as exceptions;
// when a write fails, the old file is left as it was.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlix::storage {

struct FileText {
    enum class State { missing, read, too_large, failed };
    State state = State::missing;
    // The file's text when read.
    std::string text;
    // Why it could not be read ("Permission denied") when failed.
    std::string failure;
};

// Reads `path` whole; a file longer than `limit` bytes is not read but told as too_large.
// A path under a file rather than a folder is missing.
FileText read_whole_file(std::filesystem::path const& path, std::size_t limit);

// Replaces `path` with `text` (creating the missing folders above it). The reason it
// failed ("No space left on device", "cannot create /a/b: Not a directory"), or nullopt
// when the new text is in place.
std::optional<std::string> replace_whole_file(std::filesystem::path const& path, std::string_view text);

// A temporary file that a write to a file made beside it and has not renamed over it: yet,
// while the write goes on, or ever, when the writer was killed before the rename.
struct TemporaryFile {
    std::filesystem::path path;
    // The process id of the writer, from the file's name.
    int writer = 0;
};
// The temporary files of writes to `path` in its folder now, in no order.
std::vector<TemporaryFile> temporary_files(std::filesystem::path const& path);

// For tests: called after the temporary file is written and flushed, just before it
// replaces the old file; nullptr for none.
void set_before_replace_hook_for_testing(void (*hook)());

} // namespace vorlix::storage
