#pragma once

// Where a program keeps what lasts between runs, after the XDG base directory rules: its
// records under the data home, its settings under the config home, each in a folder named
// after the program (the program gives the name). An XDG variable that is unset, empty or
// relative is ignored, and the home folder's default is used.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorlix::storage {

// $XDG_DATA_HOME/<program>, else ~/.local/share/<program>; nullopt when no home folder is
// known.
std::optional<std::filesystem::path> data_folder(std::string_view program);
// $XDG_CONFIG_HOME/<program>, else ~/.config/<program>; nullopt when no home folder is known.
std::optional<std::filesystem::path> config_folder(std::string_view program);

// Creates `folder` and every missing folder above it, each with mode 0700 as the XDG rules
// ask. The reason it failed ("cannot create /a/b: Not a directory"), or nullopt when the
// folder is there.
std::optional<std::string> make_folders(std::filesystem::path const& folder);

} // namespace vorlix::storage
