#include "engine/storage/set_aside.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace vorlix::storage {

namespace fs = std::filesystem;

namespace {

// Renames without ever replacing a file: the kernel refuses a taken name; where the file
// system cannot do that, a hard link (which never replaces either) and an unlink.
int rename_without_replacing(fs::path const& from, fs::path const& to) {
#ifdef __EMSCRIPTEN__
    // A page's file system has neither renameat2 nor hard links, and one page writes it.
    if (::access(to.c_str(), F_OK) == 0)
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
#else
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(from.c_str());
    return 0;
#endif
}

} // namespace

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
        int const error = rename_without_replacing(path, name);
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
