#pragma once

// Pictures. Every PNG lives under one asset root, in "sprites", "grounds" and "ui"; each
// file is read once, on first request, converted for fast alpha drawing and kept.

#include "engine/core/surface.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorlix::assets {

// True when running from an installed layout rather than the development tree.
bool is_packaged();
// The asset root: an absolute, canonical path, resolved once.
std::filesystem::path const& assets_location();

// The pixel format pictures are converted to: the platform's, handed over by the game that
// takes the platform and withdrawn (nullopt) when that game goes. Pictures load only while
// one is set.
void set_pixel_format(std::optional<std::uint32_t> format);

// Reads and converts one picture, without the cache. Throws FatalError naming the file's
// full path when it is missing, unreadable or not a picture.
RefPtr<Surface> load_image(std::string const& relative_path);
// The cached picture for folder/path, loaded on first request.
RefPtr<Surface> load(std::string_view folder, std::string_view path);
RefPtr<Surface> sprite(std::string_view path);
RefPtr<Surface> grounds(std::string_view path);
RefPtr<Surface> ui(std::string_view path);
// The cached picture scaled without smoothing, made once per size: coins of the same
// size share one scaled picture. Never draw into it.
RefPtr<Surface> scaled_sprite(std::string_view path, int width, int height);

// Whether the cache holds folder/path, and how many pictures it holds.
bool is_cached(std::string_view folder, std::string_view path);
std::size_t cached_count();
// How many scaled pictures the cache holds.
std::size_t scaled_count();

struct Location {
    std::filesystem::path root;
    bool packaged = false;
};
// Where the asset root lies for a program in `executable_dir`: in an installed layout
// (<prefix>/bin or <prefix>/games beside <prefix>/share/<app_name()>/assets) when there is
// one, else at `development_root`. Canonical; throws FatalError naming both places when
// neither is a directory, or the installed one alone when `development_root` is empty (a
// package's build, which names no development tree).
Location find_location(std::filesystem::path const& executable_dir,
                       std::filesystem::path const& development_root);

// For tests: serves pictures from `root` (made canonical) instead of the asset root, or
// from the asset root again for nullopt; either way the cache starts empty.
void override_location_for_testing(std::optional<std::filesystem::path> const& root);

} // namespace vorlix::assets
