#include "engine/storage/set_aside.h"

#include "engine/platform/host.h"

#include <cerrno>
#include <system_error>

namespace vorlix::storage {

namespace fs = std::filesystem;

SetAside set_aside(fs::path const& path, std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    fs::path const first = fs::path(path) += std::string(".broken-") + stamp;

    SetAside result;
    for (int count = 1;; ++count) {
        // Built by appending: GCC 12 warns falsely (-Wrestrict) on "-" + std::to_string(...)
        // in release builds.
        fs::path name = first;
        if (count > 1) {
            name += "-";
            name += std::to_string(count);
        }
        int const error = host::rename_without_replacing(path, name);
        if (error == 0) {
            result.kept_as = name;
            return result;
        }
        if (error != EEXIST) {
            result.failure =
                "cannot rename it to " + name.string() + ": " + std::generic_category().message(error);
            return result;
        }
    }
}

} // namespace vorlix::storage
