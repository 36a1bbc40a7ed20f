/*
 * Renames a file out of the way under a marked, time-stamped name and finds such files again
 * later. Both functions build on the same mark, so changing it would hide files set aside earlier.
 * The rename itself refuses a taken name, so no separate check for existence is needed.
 */
#include "engine/storage/set_aside.h"

#include "engine/platform/host.h"

#include <cerrno>
#include <string_view>
#include <system_error>

namespace vorlix::storage {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view mark = ".broken-";
} // namespace

SetAside set_aside(fs::path const& path, std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    fs::path const first = fs::path(path) += std::string(mark) + stamp;

    SetAside result;
    for (int count = 1;; ++count) {
        // Built by appending: GCC 12 warns falsely (-Wrestrict) on "-" + std::to_string(...)
        // in release builds.
        fs::path name = first;
        // The first try has no number, so a repeated stamp continues with -2, then -3.
        if (count > 1) {
            name += "-";
            name += std::to_string(count);
        }
        int const error = host::rename_without_replacing(path, name);
        if (error == 0) {
            result.kept_as = name;
            return result;
        }
        // Only a taken name leads to another try; retrying on other errors could loop without end.
        if (error != EEXIST) {
            result.failure =
                "cannot rename it to " + name.string() + ": " + std::generic_category().message(error);
            return result;
        }
    }
}

std::vector<fs::path> set_aside_files(fs::path const& path) {
    std::string const prefix = path.filename().string() + std::string(mark);
    std::vector<fs::path> found;
    std::error_code error;
    // The error_code forms keep a missing or unreadable folder from throwing; what was found
    // before the error is still returned.
    for (fs::directory_iterator it(path.parent_path(), error), end; !error && it != end; it.increment(error))
        if (it->path().filename().string().starts_with(prefix))
            found.push_back(it->path());
    return found;
}

} // namespace vorlix::storage
