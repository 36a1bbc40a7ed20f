#pragma once

// Where the application keeps what lasts between runs, after the XDG base directory rules: its
// records under the data home, its settings under the config home. An XDG variable that is
// unset, empty or relative is ignored, and the home folder's default is used.

#include <filesystem>
#include <optional>
#include <string>

namespace vorlix::storage {

// $XDG_DATA_HOME/<app_name()>, else ~/.local/share/<app_name()>; nullopt when no home
// folder is known.
std::optional<std::filesystem::path> data_folder();
// $XDG_CONFIG_HOME/<app_name()>, else ~/.config/<app_name()>; nullopt when no home folder
// is known.
std::optional<std::filesystem::path> config_folder();

// Creates `folder` and every missing folder above it, each with mode 0700 as the XDG rules
// ask. The reason it failed ("cannot create /a/b: Not a directory"), or nullopt when the
// folder is there.
std::optional<std::string> make_folders(std::filesystem::path const& folder);

} // namespace vorlix::storage
