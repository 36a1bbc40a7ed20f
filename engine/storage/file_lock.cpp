#include "engine/storage/file_lock.h"

#include "engine/storage/places.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace vorlix::storage {

namespace fs = std::filesystem;

FileLock::FileLock(fs::path const& path) {
    fs::path const lock_path = fs::path(path) += ".lock";
    if (auto failure =
            make_folders(lock_path.parent_path().empty() ? fs::path(".") : lock_path.parent_path())) {
        m_failure = std::move(*failure);
        return;
    }
    int descriptor = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    int const error = errno;
    // A lock file left by an earlier run in a folder that has since become read-only still
    // locks: flock needs no write access.
    if (descriptor < 0 && (error == EROFS || error == EACCES))
        descriptor = ::open(lock_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        m_failure = "cannot lock " + lock_path.string() + ": " + std::generic_category().message(error);
        return;
    }
    while (::flock(descriptor, LOCK_EX) != 0) {
        if (errno == EINTR)
            continue;
        m_failure = "cannot lock " + lock_path.string() + ": " + std::generic_category().message(errno);
        ::close(descriptor);
        return;
    }
    m_descriptor = descriptor;
}

FileLock::~FileLock() {
    // Closing the file releases the lock.
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

} // namespace vorlix::storage
