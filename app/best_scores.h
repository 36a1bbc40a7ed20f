#pragma once

// The ten best games, kept between runs in <data folder>/best_scores.txt: a small versioned
// text file, best first, one game a line (score, wave reached, local date, and the name of
// the game's replay in <data folder>/replays, or "-" for none):
//
//   vorlix best scores 2
//   4210 9 2026-12-15 20261215-130501-4821-1.replay
//   4210 8 2026-12-20 -
//   380 3 2026-11-02 20261102-201144-977-3.replay
//
// Files of version 1 (the same lines without the replay) are read, and written as version 2
// at the next game kept.
//
// Among equal scores the older game stays ahead. Only games that scored are kept: a game
// ended at 0 is not a record. Two games running at once never lose each other's records:
// a finished game locks the file, reads it again, merges and writes it whole.
//
// Nothing here throws or stops the game: each problem is one line on the error stream
// ("vorlix: ..."), a file with lines that cannot be understood is set aside under a new name
// and its good rows written anew, and records that cannot be written are kept for the run.

#include "engine/storage/kept_file.h"

#include <cstddef>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vorlix {

struct ScoreRecord {
    int score = 0;
    int wave = 0;
    // YYYY-MM-DD, the player's local date.
    std::string date;
    // The file name of the game's replay among the kept replays; empty for none.
    std::string replay{};

    bool operator==(ScoreRecord const&) const = default;
};

// The local date of `when` as YYYY-MM-DD.
std::string local_date(std::time_t when);

class BestScores {
public:
    static constexpr std::size_t kept = 10;
    static constexpr int version = 2;
    static constexpr std::string_view file_name = "best_scores.txt";

    // Reads the table from `folder`/best_scores.txt; a missing file is an empty table.
    // Problems go to `err`, one line each.
    BestScores(std::filesystem::path folder, std::FILE* err);

    // Best first.
    std::vector<ScoreRecord> const& table() const { return m_table; }
    std::optional<ScoreRecord> best() const;
    std::filesystem::path const& path() const { return m_file.path(); }
    // Where an unreadable file was set aside in this run, the last time one was.
    std::optional<std::filesystem::path> const& set_aside_as() const { return m_file.set_aside_as(); }

    struct Added {
        // Strictly above every game kept before it, on disk or in this run.
        bool new_best = false;
        // Where it stands in table(), when it is among the ten.
        std::optional<std::size_t> index;
        // Among the ten and written where it outlasts the run; otherwise the run alone
        // keeps it (a folder that cannot be written, a page's second tab).
        bool kept = false;
    };
    // A finished game (an empty date is today's): locks, reads the file again, merges and
    // writes. A game with no score is not kept and writes nothing. The wave is at least 1,
    // a date YYYY-MM-DD and a replay a plain file name: anything else is the caller's
    // mistake and breaks a contract. `under_lock` is then given the table as it stands on
    // disk (or in the run, when it could not be saved), with the lock still held (for a game
    // with no score too, which writes nothing), so that
    // the replays no row names can go without another game naming one meanwhile; it is not
    // called when the lock could not be taken or the file is a later version's.
    using UnderLock = std::function<void(std::vector<ScoreRecord> const& table)>;
    Added add(ScoreRecord record, UnderLock const& under_lock = {});

    // Every name a line of a file set aside from this one could give a replay, bad lines
    // included: their replays stay while the player may still mend the file.
    std::set<std::string> named_aside() const;

    // The file's text for a table, and the table a file's text holds.
    static std::string to_text(std::vector<ScoreRecord> const& table);
    struct Parsed {
        std::vector<ScoreRecord> table;
        // What is wrong, "line 3: ..." when the text is not a best-scores file (the first
        // bad line, and how many more); the table then holds the good rows.
        std::string problem;
        // The version a later game wrote, which this one leaves alone.
        std::optional<int> later_version;
    };
    static Parsed parse(std::string_view text);
    // Whether `name` may name a replay in a row: a plain file name of letters, digits, '.',
    // '-' and '_', not hidden, so that no row can lead outside the replays' folder.
    static bool is_replay_name(std::string_view name);

private:
    // Reads the file into m_saved; one left alone keeps what the run knew of it.
    void load();

    storage::KeptFile m_file;
    // What the file held when last read or written, and the games of this run not yet in it.
    std::vector<ScoreRecord> m_saved;
    std::vector<ScoreRecord> m_pending;
    std::vector<ScoreRecord> m_table;
};

} // namespace vorlix
