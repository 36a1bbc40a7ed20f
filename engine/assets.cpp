/*
 * Finds the asset root and turns picture files below it into surfaces in the platform's pixel
 * format. A request passes from a folder wrapper to the cache, and on a miss to the loader, which
 * opens, decodes and converts the file; scaled pictures are made from the cached originals and
 * kept in a second map. Everything shares one state object without a lock, so callers must not use
 * it from two threads at once. A pixel format has to be set before a picture is first loaded.
 */
#include "engine/assets.h"

#include "engine/core/app_name.h"
#include "engine/core/contract.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <system_error>
#include <tuple>

#ifndef VORLIX_DEVELOPMENT_ASSETS
#error "The build names the development tree's asset directory in VORLIX_DEVELOPMENT_ASSETS."
#endif

namespace vorlix::assets {

namespace fs = std::filesystem;

namespace {

struct State {
    std::optional<Location> location;
    std::optional<fs::path> test_root;
    std::optional<std::uint32_t> pixel_format;
    std::map<std::string, RefPtr<Surface>, std::less<>> cache;
    // Keyed by path below "sprites", width and height, so one sprite at 16x16 and at 32x32 takes
    // two entries.
    std::map<std::tuple<std::string, int, int>, RefPtr<Surface>, std::less<>> scaled_cache;
};

// Built on first use rather than at load time, so nothing runs before main.
State& state() {
    static State instance;
    return instance;
}

// The error_code overload does not throw: a path that is missing or cannot be examined counts as
// false, and the search can go on to its next candidate.
bool directory_exists(fs::path const& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

fs::path canonical_directory(fs::path const& path) {
    std::error_code error;
    fs::path result = fs::canonical(path, error);
    // Two failures meet here: canonical() sets `error` for a path it cannot resolve, while a plain
    // file resolves cleanly and is caught by the second test.
    if (error || !directory_exists(result))
        throw FatalError("Cannot use the asset directory " + path.string() + ": " +
                         (error ? error.message() : std::string("not a directory")));
    return result;
}

fs::path executable_directory() {
    char* base = SDL_GetBasePath();
    if (!base)
        throw FatalError(std::string("Cannot find the program's own directory: ") + SDL_GetError());
    fs::path directory(base);
    // SDL allocates the string and leaves it to the caller to free; the path above holds its own
    // copy.
    SDL_free(base);
    return directory;
}

Location const& real_location() {
    auto& location = state().location;
    // A search that throws stores nothing, so the next call searches again.
    if (!location)
        location = find_location(executable_directory(), VORLIX_DEVELOPMENT_ASSETS);
    return *location;
}

std::string cache_key(std::string_view folder, std::string_view path) {
    return (fs::path(folder) / fs::path(path)).string();
}

} // namespace

// A directory given as "/usr/bin/" has an empty filename, so its parent "/usr/bin" is taken first;
// from that come the name "bin" and the prefix "/usr".
Location find_location(fs::path const& executable_dir, fs::path const& development_root) {
    // The installed layout is <prefix>/bin/<name>, or <prefix>/games/<name> where Debian puts
    // games, with the pictures in <prefix>/share/<name>.
    fs::path const bin = executable_dir.has_filename() ? executable_dir : executable_dir.parent_path();
    // The name is read only where it counts: a tool run from the build tree may find its
    // pictures before it gives the application's name.
    auto const installed = [&] { return bin.parent_path() / "share" / app_name() / "assets"; };
    if ((bin.filename() == "bin" || bin.filename() == "games") && directory_exists(installed()))
        return {canonical_directory(installed()), true};
    // A package's build names no development tree.
    if (development_root.empty())
        throw FatalError("Cannot find the asset directory " + installed().string());
    // Also reached from a "bin" directory with no installed pictures beside it.
    if (directory_exists(development_root))
        return {canonical_directory(development_root), false};
    throw FatalError("Cannot find the asset directory: neither " + installed().string() + " nor " +
                     development_root.string() + " exists");
}

bool is_packaged() {
    return real_location().packaged;
}

// While a test root is set, the real root is not searched for. The reference points into the
// shared state, so fetch it again after changing the override.
fs::path const& assets_location() {
    if (auto const& test_root = state().test_root)
        return *test_root;
    return real_location().root;
}

void override_location_for_testing(std::optional<fs::path> const& root) {
    auto& current = state();
    // A bad root throws before anything is assigned, leaving the earlier override and both caches
    // as they were.
    current.test_root = root ? std::optional(canonical_directory(*root)) : std::nullopt;
    // Keys do not include the root, so old entries would otherwise be served for the new one.
    current.cache.clear();
    current.scaled_cache.clear();
}

// Affects later loads only: cached surfaces keep the format they were converted to and are still
// served after nullopt.
void set_pixel_format(std::optional<std::uint32_t> format) {
    state().pixel_format = format;
}

RefPtr<Surface> load_image(std::string const& relative_path) {
    auto const pixel_format = state().pixel_format;
    verify(pixel_format.has_value(), "The platform's pixel format must be known.");
    std::string const full_path = (assets_location() / relative_path).string();
    auto fail = [&](std::string const& reason) {
        return FatalError("Cannot load picture " + full_path + ": " + reason);
    };

    // Opened here rather than by SDL so that a missing file gets the system's own reason.
    std::FILE* file = std::fopen(full_path.c_str(), "rb");
    if (!file)
        throw fail(std::strerror(errno));
    // SDL_TRUE hands the file to the stream, which closes it; only when no stream is made must it
    // be closed by hand.
    SDL_RWops* stream = SDL_RWFromFP(file, SDL_TRUE);
    if (!stream) {
        std::fclose(file);
        throw fail(SDL_GetError());
    }
    // The 1 makes SDL_image close the stream whether or not decoding succeeds, so the failure
    // below has nothing to release.
    SDL_Surface* decoded = IMG_Load_RW(stream, 1);
    if (!decoded)
        throw fail(IMG_GetError());
    return Surface::adopt(decoded)->converted(*pixel_format);
}

RefPtr<Surface> load(std::string_view folder, std::string_view path) {
    std::string key = cache_key(folder, path);
    auto& cache = state().cache;
    if (auto found = cache.find(key); found != cache.end())
        return found->second;
    // Stored only once the picture is there: a failed load leaves no entry behind.
    RefPtr<Surface> image = load_image(key);
    // The key is moved only now because load_image needed it as the path below the root.
    cache.emplace(std::move(key), image);
    return image;
}

RefPtr<Surface> sprite(std::string_view path) {
    return load("sprites", path);
}

RefPtr<Surface> scaled_sprite(std::string_view path, int width, int height) {
    auto& scaled_cache = state().scaled_cache;
    auto key = std::make_tuple(std::string(path), width, height);
    if (auto found = scaled_cache.find(key); found != scaled_cache.end())
        return found->second;
    // Going through sprite() caches the original as well, so a second size needs no new file read.
    RefPtr<Surface> image = sprite(path)->scaled(width, height);
    scaled_cache.emplace(std::move(key), image);
    return image;
}

RefPtr<Surface> grounds(std::string_view path) {
    return load("grounds", path);
}

RefPtr<Surface> ui(std::string_view path) {
    return load("ui", path);
}

bool is_cached(std::string_view folder, std::string_view path) {
    return state().cache.contains(cache_key(folder, path));
}

// Counts originals only; the first scaled request for a new sprite raises both this and
// scaled_count() by one.
std::size_t cached_count() {
    return state().cache.size();
}

std::size_t scaled_count() {
    return state().scaled_cache.size();
}

} // namespace vorlix::assets
