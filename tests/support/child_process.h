#pragma once

// Pieces of tests that only separate processes show: a writer killed mid-write, two
// writers at once, a mount that only one process sees. The child runs a function and hands
// back the text it returns; gtest's checks stay in the parent.
//
// The faults are ones the kernel really makes. Tests run as root, where file modes do not
// stop writes, so a read-only folder is a read-only bind mount and a full disk a small
// tmpfs, each in a private mount namespace of the child that vanishes with it. Where the
// system refuses namespaces, the child hands back "skip: <why>".

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorlix::testing {

struct ChildEnd {
    // The signal that killed the child, or 0 when it exited.
    int signal = 0;
    int status = 0;
    std::string output;
};

class ChildProcess {
public:
    // Starts `body` in a child. With `hold`, the child waits until release() first, so that
    // several children start at the same moment.
    explicit ChildProcess(std::function<std::string()> const& body, bool hold = false) {
        int output[2];
        int go[2];
        if (::pipe(output) != 0 || ::pipe(go) != 0)
            throw std::runtime_error("cannot make a pipe");
        m_pid = ::fork();
        if (m_pid < 0)
            throw std::runtime_error("cannot fork");
        if (m_pid == 0) {
            ::close(output[0]);
            ::close(go[1]);
            char byte;
            if (hold)
                (void)!::read(go[0], &byte, 1);
            int code = 0;
            std::string text;
            try {
                text = body();
            } catch (std::exception const& error) {
                text = std::string("exception: ") + error.what();
                code = 2;
            }
            for (std::size_t done = 0; done < text.size();) {
                ssize_t const written = ::write(output[1], text.data() + done, text.size() - done);
                if (written <= 0)
                    break;
                done += static_cast<std::size_t>(written);
            }
            ::_exit(code);
        }
        ::close(output[1]);
        ::close(go[0]);
        m_output = output[0];
        m_go = go[1];
        // A child not held never reads the pipe: a write to it once the child is gone would
        // kill this process with SIGPIPE, sooner the faster the build.
        if (!hold) {
            ::close(m_go);
            m_go = -1;
        }
    }
    ~ChildProcess() {
        if (m_pid > 0)
            wait();
    }
    ChildProcess(ChildProcess const&) = delete;
    ChildProcess& operator=(ChildProcess const&) = delete;

    void release() {
        if (m_go >= 0) {
            (void)!::write(m_go, "g", 1);
            ::close(m_go);
            m_go = -1;
        }
    }

    ChildEnd wait() {
        release();
        ChildEnd end;
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(m_output, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
            if (got > 0)
                end.output.append(buffer, static_cast<std::size_t>(got));
        ::close(m_output);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        end.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return end;
    }

private:
    pid_t m_pid = -1;
    int m_output = -1;
    int m_go = -1;
};

inline ChildEnd run_in_child(std::function<std::string()> const& body) {
    return ChildProcess(body).wait();
}

inline bool write_small_file(char const* path, std::string const& text) {
    FILE* file = std::fopen(path, "w");
    if (!file)
        return false;
    bool const written = std::fputs(text.c_str(), file) >= 0;
    return std::fclose(file) == 0 && written;
}

// In a child: mounts made from now on are its own. Without root, a user namespace of its
// own (keeping its user and group ids) gives it the right to mount. The reason when the
// system refuses.
inline std::optional<std::string> enter_private_mounts() {
    if (::unshare(CLONE_NEWNS) != 0) {
        std::string const refused = std::strerror(errno);
        std::string const user = std::to_string(::geteuid());
        std::string const group = std::to_string(::getegid());
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return "no private mount namespace here: " + refused +
                   "; no user namespace: " + std::strerror(errno);
        if (!write_small_file("/proc/self/setgroups", "deny") ||
            !write_small_file("/proc/self/uid_map", user + " " + user + " 1\n") ||
            !write_small_file("/proc/self/gid_map", group + " " + group + " 1\n"))
            return std::string("cannot map the user namespace's ids: ") + std::strerror(errno);
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("cannot make the mounts private: ") + std::strerror(errno);
    return std::nullopt;
}

// In a child: `folder` becomes read-only for it, as on a read-only file system.
inline std::optional<std::string> make_read_only(std::filesystem::path const& folder) {
    if (auto refused = enter_private_mounts())
        return refused;
    if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        return std::string("cannot mount read-only: ") + std::strerror(errno);
    return std::nullopt;
}

// In a child: `folder` becomes an empty file system of `bytes` bytes.
inline std::optional<std::string> mount_small_disk(std::filesystem::path const& folder, std::size_t bytes) {
    if (auto refused = enter_private_mounts())
        return refused;
    std::string const options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
        return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    return std::nullopt;
}

// In a child: files cannot grow beyond `bytes`; a write past it fails with EFBIG, as a
// full disk's fails with ENOSPC. Needs no privilege, so it runs everywhere.
inline void limit_file_size(std::size_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit const limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// Fills the file system holding `folder` until it refuses another byte.
inline void fill_disk(std::filesystem::path const& folder) {
    FILE* filler = std::fopen((folder / "filler").c_str(), "wb");
    if (!filler)
        return;
    std::setvbuf(filler, nullptr, _IONBF, 0);
    char const block[512] = {};
    while (std::fwrite(block, 1, sizeof block, filler) == sizeof block) {
    }
    while (std::fwrite(block, 1, 1, filler) == 1) {
    }
    std::fclose(filler);
}

// The faults a whole-file write meets, each made in a child: a file size limit, a
// read-only folder and a full disk. `reason` is the system's own word for each.
struct WriteFault {
    char const* name;
    char const* reason;
};
inline constexpr WriteFault write_faults[] = {
    {"file size limit", "File too large"},
    {"read-only", "Read-only file system"},
    {"full disk", "No space left on device"},
};

// For each fault: `put_old` writes the file that must stay whole into <root>/<name>, then
// a child makes the fault (a file size limit of `size_limit` bytes) and runs `body`, whose
// output `check` is given. Faults this system cannot make are skipped, named, at the end.
inline void for_each_write_fault(std::filesystem::path const& root, std::size_t size_limit,
                                 std::function<void(std::filesystem::path const&)> const& put_old,
                                 std::function<std::string(std::filesystem::path const&)> const& body,
                                 std::function<void(WriteFault const&, std::filesystem::path const&,
                                                    std::string const& output)> const& check) {
    std::string skipped;
    for (auto const& fault : write_faults) {
        SCOPED_TRACE(fault.name);
        std::filesystem::path const folder = root / fault.name;
        std::filesystem::create_directories(folder);
        put_old(folder);
        std::string const seen = run_in_child([&]() -> std::string {
                                     std::optional<std::string> refused;
                                     if (std::string_view(fault.name) == "file size limit")
                                         limit_file_size(size_limit);
                                     else if (std::string_view(fault.name) == "read-only")
                                         refused = make_read_only(folder);
                                     else if (!(refused = mount_small_disk(folder, 64 * 1024))) {
                                         put_old(folder);
                                         fill_disk(folder);
                                     }
                                     if (refused)
                                         return "skip: " + *refused;
                                     return body(folder);
                                 }).output;
        if (seen.starts_with("skip: "))
            skipped += std::string(fault.name) + " (" + seen + ") ";
        else
            check(fault, folder, seen);
    }
    if (!skipped.empty())
        GTEST_SKIP() << "this system cannot make: " << skipped;
}

} // namespace vorlix::testing
