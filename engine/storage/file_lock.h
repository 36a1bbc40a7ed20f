#pragma once

// A lock that processes take around a read-modify-write of one file, so that two games
// running at once never write over each other's changes: lock, read again, merge, write,
// unlock. It is an flock on a lock file beside the data ("best_scores.txt.lock"), which
// stays in place between runs; the lock goes with the process, however it ends.

#include <filesystem>
#include <string>

namespace vorlix::storage {

class FileLock {
public:
    // Waits for the lock on `path` (the data file), creating the lock file and the folders
    // above it when missing.
    explicit FileLock(std::filesystem::path const& path);
    ~FileLock();
    FileLock(FileLock const&) = delete;
    FileLock& operator=(FileLock const&) = delete;

    bool locked() const { return m_descriptor >= 0; }
    // Why the lock could not be taken ("cannot lock /x/a.lock: Read-only file system"),
    // empty when locked.
    std::string const& failure() const { return m_failure; }

private:
    int m_descriptor = -1;
    std::string m_failure;
};

} // namespace vorlix::storage
