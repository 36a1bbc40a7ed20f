#pragma once

// One file kept between runs, as its owner (the best scores, the settings) sees it: load
// hands the text to the owner's format, save writes the owner's text whole. Everything
// else is here, the same for every owner:
//
// - each problem is one line on the error stream, told once a run: a file that cannot be
//   read is left as it is, a file the format cannot understand is set aside under a new
//   name, a file the format leaves alone (a later version's) is never written over, and a
//   write that fails leaves the old file whole;
// - a locked file is read again and written under its lock, so that two games running at
//   once never lose each other's changes; a file without one keeps the last save;
// - a temporary file left by a writer killed before its rename is removed when the file
//   is next opened;
// - in a browser, each write is copied out to the page's storage.
//
// The owner gives the name and the words of its lines: the engine knows no file of the
// game's.

#include "engine/storage/file_lock.h"

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace vorlix::storage {

// How an owner's lines name its file and what the run does without it. The best scores':
//   cannot read best scores from P: <why>; leaving it as it is and keeping best scores ...
//   P is not a best-scores file (<problem>); kept aside as P.broken-...; starting afresh
//   P is not a best-scores file (<problem>); kept aside as P.broken-...; keeping the games ...
//   P is not a best-scores file (<problem>); cannot set it aside (<why>); leaving it ...
//   cannot save best scores to P: <why>; keeping them for this run only
struct KeptFileWords {
    // "best scores"
    std::string contents;
    // "a best-scores file"
    std::string kind;
    // What the run does once a broken file is set aside: "starting afresh".
    std::string afresh;
    // What the run does once a broken file is set aside and what could be understood of it
    // is written in its place: "keeping the games it could read".
    std::string mended{};
    // What the run does with a file it cannot read.
    std::string unreadable;
    // What the run does with a broken file it cannot set aside.
    std::string stuck;
};

class KeptFile {
public:
    enum class Sharing {
        // Two games saving at once: the last save stays.
        last_save_wins,
        // Saved under a lock, after reading the file again (see Lock).
        locked,
    };

    // Removes what killed writers left beside `path`; reads nothing yet. A file longer than
    // `max_bytes` is not one the owner wrote. Lines go to `err`.
    KeptFile(std::filesystem::path path, std::size_t max_bytes, Sharing sharing, KeptFileWords words,
             std::FILE* err);

    std::filesystem::path const& path() const { return m_path; }
    // Where a broken file was set aside in this run, the last time one was.
    std::optional<std::filesystem::path> const& set_aside_as() const { return m_set_aside_as; }

    // Whether the last load left the file alone (unreadable, broken and stuck, or a later
    // version's): what it holds is unknown to this run.
    bool left_alone() const { return m_left_alone; }

    // What the owner's format makes of the file's text.
    struct Verdict {
        enum class Kind { understood, broken, left_alone };
        Kind kind = Kind::understood;
        // When broken, what is wrong ("line 3: ..."); when left alone, the whole line saying
        // why.
        std::string text;
        // When broken, the owner's text for what could be understood, written in the file's
        // place once it is set aside; none starts afresh.
        std::optional<std::string> mended{};
    };
    using Understand = std::function<Verdict(std::string const& text)>;

    enum class Found {
        missing,
        understood,
        // Broken, and moved aside: the file is missing now (or the owner's mended text
        // could not be written there).
        set_aside,
        // Broken, moved aside, and the owner's mended text written in its place.
        mended,
        // Unreadable, broken and stuck, or left alone by the format: never written over.
        left_alone,
    };
    // Reads the file and hands its text to `understand`, telling the line its end calls for.
    // A broken locked file is set aside under the lock, so that a file another game has just
    // written whole is read again rather than moved.
    Found load(Understand const& understand);

    // Writes `text` whole, unless the last load left the file alone. A failure is told in
    // one line, and the old file stays whole. Whether `text` is in place. A locked file is
    // saved only under its Lock.
    bool save(std::string_view text);
    // Whether what is saved outlasts the run: not in a page while another tab holds the
    // files (see host::files_last).
    static bool saves_last();

    // Tells `line` on the error stream unless it was told before in this run.
    void report(std::string const& line);
    // The line for a save that could not be made, for `reason`.
    void report_unsaved(std::string const& reason);

    // For a read-modify-write of a locked file: load, merge, save, then unlock. Holds
    // nothing for a file that is not locked.
    class Lock {
    public:
        explicit Lock(KeptFile& file);
        ~Lock();
        Lock(Lock const&) = delete;
        Lock& operator=(Lock const&) = delete;

        bool held() const { return m_held; }
        // Why the lock could not be taken, empty when held.
        std::string const& failure() const { return m_failure; }

    private:
        KeptFile& m_file;
        std::optional<FileLock> m_lock;
        bool m_held = false;
        std::string m_failure;
    };

private:
    struct Look {
        Found found = Found::missing;
        bool broken = false;
        std::string line;
    };
    Look look(Understand const& understand, bool may_set_aside);
    void remove_stale_temporary_files();

    std::filesystem::path m_path;
    std::size_t m_max_bytes;
    Sharing m_sharing;
    KeptFileWords m_words;
    std::FILE* m_err;
    bool m_locked = false;
    bool m_left_alone = false;
    std::optional<std::filesystem::path> m_set_aside_as;
    // Each line is told once a run: a read-only folder is not news at every save.
    std::set<std::string> m_reported;
};

} // namespace vorlix::storage
