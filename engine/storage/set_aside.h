#pragma once

// A file that cannot be understood is never deleted nor written over: it is set aside
// under a new name beside it ("best_scores.txt.broken-20261215-130501", then "...-2",
// "...-3" when that name is taken), and the game goes on without it.

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorlix::storage {

struct SetAside {
    // The new name, when the file was moved.
    std::optional<std::filesystem::path> kept_as;
    // Why it could not be moved, when it was not.
    std::string failure;
};

// Moves `path` to a name that no file has, stamped with the local time `when`.
SetAside set_aside(std::filesystem::path const& path, std::time_t when);

// The files set aside from `path` beside it, in no order.
std::vector<std::filesystem::path> set_aside_files(std::filesystem::path const& path);

} // namespace vorlix::storage
