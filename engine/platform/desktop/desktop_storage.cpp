#include "engine/platform/host.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace vorlix::host {

// On the desktop the kept files are the disk's: nothing to read back or copy out.
void open_kept_files() {}

void keep_files() {}

bool files_last() {
    return true;
}

int rename_without_replacing(std::filesystem::path const& from, std::filesystem::path const& to) {
    // The kernel refuses a taken name; where the file system cannot do that, a hard link
    // (which never replaces either) and an unlink.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(from.c_str());
    return 0;
}

} // namespace vorlix::host
