/*
 * Loads and saves one file on behalf of an owner who supplies the parsing and the wording. A load
 * reads the text, lets the owner judge it, and moves a broken file aside, sometimes writing a
 * mended one in its place. The outcome of the latest load decides whether later saves may write.
 * For locked files, the flag set by Lock links the steps: loading, saving and nested locks consult
 * it.
 */
#include "engine/storage/kept_file.h"

#include "engine/core/contract.h"
#include "engine/core/log.h"
#include "engine/platform/host.h"
#include "engine/storage/set_aside.h"
#include "engine/storage/whole_file.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <unistd.h>

namespace vorlix::storage {

namespace {

// A process that is gone writes no more. One that runs (or that this process may not
// signal) may be in the middle of a write.
bool gone(int process) {
    // Signal 0 sends nothing and only tests whether the process exists.
    return ::kill(process, 0) != 0 && errno == ESRCH;
}

} // namespace

KeptFile::KeptFile(std::filesystem::path path, std::size_t max_bytes, Sharing sharing, KeptFileWords words,
                   std::FILE* err)
    : m_path(std::move(path)), m_max_bytes(max_bytes), m_sharing(sharing), m_words(std::move(words)),
      m_err(err) {
    remove_stale_temporary_files();
}

// The first look at a locked file outside its lock may only read. If it finds the file broken, a
// second look is taken, so `understand` can run twice in one load and must not pile up results
// from the first call.
KeptFile::Found KeptFile::load(Understand const& understand) {
    bool const outside_lock = m_sharing == Sharing::locked && !m_locked;
    Look seen = look(understand, !outside_lock);
    if (seen.broken && outside_lock) {
        Lock const lock(*this);
        seen = look(understand, true);
    }
    if (!seen.line.empty())
        report(seen.line);
    // Set afresh by each load, so a later load that succeeds allows saving again.
    m_left_alone = seen.found == Found::left_alone;
    return seen.found;
}

bool KeptFile::save(std::string_view text) {
    verify(m_sharing != Sharing::locked || m_locked, "a locked kept file is saved under its lock");
    // Returns without a line of its own; the load that left the file alone does the telling.
    if (m_left_alone)
        return false;
    if (auto const failure = replace_whole_file(m_path, text)) {
        report_unsaved(*failure);
        return false;
    }
    host::keep_files();
    return true;
}

bool KeptFile::saves_last() {
    return host::files_last();
}

void KeptFile::report(std::string const& line) {
    // Lines are compared by their whole text, so the same failure with another reason is told
    // again.
    if (m_reported.insert(line).second)
        report_error(line, m_err);
}

void KeptFile::report_unsaved(std::string const& reason) {
    report("cannot save " + m_words.contents + " to " + m_path.string() + ": " + reason +
           "; keeping them for this run only");
}

KeptFile::Look KeptFile::look(Understand const& understand, bool may_set_aside) {
    Look seen;
    FileText const file = read_whole_file(m_path, m_max_bytes);
    std::string problem;
    std::optional<std::string> mended;
    switch (file.state) {
    case FileText::State::missing:
        return seen;
    case FileText::State::failed:
        seen.found = Found::left_alone;
        seen.line = "cannot read " + m_words.contents + " from " + m_path.string() + ": " + file.failure +
                    "; " + m_words.unreadable;
        return seen;
    case FileText::State::too_large:
        // The owner's format is not consulted here, so there is no mended text and the run starts
        // afresh.
        problem = "it is larger than " + std::to_string(m_max_bytes) + " bytes";
        break;
    case FileText::State::read: {
        Verdict verdict = understand(file.text);
        if (verdict.kind == Verdict::Kind::understood) {
            seen.found = Found::understood;
            return seen;
        }
        if (verdict.kind == Verdict::Kind::left_alone) {
            seen.found = Found::left_alone;
            seen.line = std::move(verdict.text);
            return seen;
        }
        problem = std::move(verdict.text);
        mended = std::move(verdict.mended);
        break;
    }
    }

    seen.broken = true;
    // Stands unless the file is really moved aside below.
    seen.found = Found::left_alone;
    std::string const what = m_path.string() + " is not " + m_words.kind + " (" + problem + ")";
    // No line is set yet: `broken` alone tells load to look again.
    if (!may_set_aside)
        return seen;
    SetAside const aside = set_aside(m_path, std::time(nullptr));
    if (aside.kept_as) {
        seen.found = Found::set_aside;
        m_set_aside_as = aside.kept_as;
        seen.line = what + "; kept aside as " + aside.kept_as->string() + "; " +
                    (mended ? m_words.mended : m_words.afresh);
        if (mended) {
            // Still under the lock for a locked file: no other game finds it missing.
            if (auto const failure = replace_whole_file(m_path, *mended)) {
                // Told now so that it comes before the line about the failed write; load's own
                // report of it is then dropped as a repeat. The result stays set_aside, since
                // nothing took the file's place.
                report(seen.line);
                report_unsaved(*failure);
            } else {
                seen.found = Found::mended;
                host::keep_files();
            }
        }
    } else {
        seen.line = what + "; cannot set it aside (" + aside.failure + "); " + m_words.stuck;
    }
    return seen;
}

void KeptFile::remove_stale_temporary_files() {
    // Looked at without the lock first, so that opening a file with nothing to clean neither waits
    // nor creates a lock file.
    if (temporary_files(m_path).empty())
        return;
    if (m_sharing == Sharing::locked) {
        // Every writer holds the lock while its temporary file exists: under it, each one
        // left is a killed writer's.
        Lock const lock(*this);
        // Without the lock a temporary file may belong to a live writer, so they all stay.
        if (!lock.held())
            return;
        // Listed again, because a writer may have finished its rename while this process waited
        // for the lock.
        for (auto const& file : temporary_files(m_path))
            ::unlink(file.path.c_str());
        return;
    }
    // Without a lock, one is stale once its writer is gone.
    for (auto const& file : temporary_files(m_path))
        if (gone(file.writer))
            ::unlink(file.path.c_str());
}

KeptFile::Lock::Lock(KeptFile& file) : m_file(file) {
    // A file without a lock, or one already held by an outer Lock: nothing to take.
    if (file.m_sharing != Sharing::locked || file.m_locked) {
        // m_lock stays empty here. Taking the flock again through a second descriptor would make
        // the process wait for itself.
        m_held = true;
        return;
    }
    m_lock.emplace(file.m_path);
    m_held = m_lock->locked();
    m_failure = m_lock->failure();
    // Stays false when the lock fails, and save then breaks its contract, so callers check held()
    // first.
    file.m_locked = m_held;
}

KeptFile::Lock::~Lock() {
    // Only the Lock that took the file lock clears the flag; a nested one has no m_lock and leaves
    // it to the outer one. The flock itself is released just after, when m_lock is destroyed.
    if (m_lock && m_held)
        m_file.m_locked = false;
}

} // namespace vorlix::storage
