/*
 * Works out the application's data and config folders and creates folders on request. Both lookups
 * share one helper that tries the XDG variable first, then a default under the home folder, and
 * they create nothing themselves. Creation is left to make_folders, which returns a failed system
 * call as text.
 */
#include "engine/storage/places.h"

#include "engine/core/app_name.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vorlix::storage {

namespace fs = std::filesystem;

namespace {

// A relative value would make the result depend on the current folder, so it counts as unset. The
// test on the first character also turns away an empty string, which starts with its terminator.
std::optional<fs::path> absolute_variable(char const* name) {
    char const* value = std::getenv(name);
    if (!value || value[0] != '/')
        return std::nullopt;
    return fs::path(value);
}

std::optional<fs::path> home() {
    if (auto const from_env = absolute_variable("HOME"))
        return from_env;
    // A session without HOME (a service, a cleared environment) still has an account.
    if (passwd const* account = getpwuid(getuid()); account && account->pw_dir && account->pw_dir[0] == '/')
        return fs::path(account->pw_dir);
    return std::nullopt;
}

std::optional<fs::path> folder(char const* variable, fs::path const& default_under_home) {
    if (auto const base = absolute_variable(variable))
        return *base / app_name();
    if (auto const base = home())
        return *base / default_under_home / app_name();
    return std::nullopt;
}

} // namespace

std::optional<fs::path> data_folder() {
    return folder("XDG_DATA_HOME", fs::path(".local") / "share");
}

std::optional<fs::path> config_folder() {
    return folder("XDG_CONFIG_HOME", ".config");
}

// Walks the normalised path from the top so that each parent exists before its child: /a/b is
// tried as /, /a, /a/b. An empty path has no parts and succeeds at once.
std::optional<std::string> make_folders(fs::path const& folder) {
    auto const failure = [](fs::path const& path, int error) {
        return "cannot create " + path.string() + ": " + std::generic_category().message(error);
    };
    fs::path made;
    for (auto const& part : folder.lexically_normal()) {
        made /= part;
        // A trailing slash yields an empty last part, which names no further folder.
        if (part.empty())
            continue;
        struct stat status {};
        if (::stat(made.c_str(), &status) == 0) {
            if (!S_ISDIR(status.st_mode))
                return failure(made, ENOTDIR);
            continue;
        }
        if (errno != ENOENT)
            return failure(made, errno);
        // Another process may make the same folder at the same moment.
        if (::mkdir(made.c_str(), 0700) != 0) {
            // Saved because the stat in the next test may overwrite errno.
            int const error = errno;
            if (error != EEXIST || ::stat(made.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
                return failure(made, error);
        }
    }
    return std::nullopt;
}

} // namespace vorlix::storage
