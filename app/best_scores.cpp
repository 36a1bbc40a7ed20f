#include "app/best_scores.h"

#include "engine/core/contract.h"
#include "engine/core/log.h"
#include "engine/core/whole_number.h"
#include "engine/storage/set_aside.h"
#include "engine/storage/whole_file.h"

#include <algorithm>
#include <limits>

namespace vorlix {

namespace fs = std::filesystem;

namespace {

// Far beyond any table's text; a larger file is not one.
constexpr std::size_t max_file_bytes = 64 * 1024;
// A file set aside is read for the replays it names up to this size; a larger one never
// was a table.
constexpr std::size_t max_aside_bytes = 1024 * 1024;
constexpr std::string_view header = "vorlix best scores ";
constexpr char const leave_alone[] = "leaving it as it is and keeping best scores for this run only";

std::optional<int> positive_number(std::string_view text) {
    return parse_whole_number(text, 1, std::numeric_limits<int>::max());
}

bool is_date(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9')
            return false;
    int const month = (text[5] - '0') * 10 + (text[6] - '0');
    int const day = (text[8] - '0') * 10 + (text[9] - '0');
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// A line as a message shows it: short, printable, quoted.
std::string quoted(std::string_view line) {
    constexpr std::size_t shown = 40;
    std::string text = "\"";
    for (char const c : line.substr(0, shown))
        text += c >= ' ' && c <= '~' ? c : '?';
    text += line.size() > shown ? "...\"" : "\"";
    return text;
}

// Version 1's lines are SCORE WAVE DATE; version 2 adds the replay's name, "-" for none.
std::optional<ScoreRecord> parse_record(std::string_view line, int file_version) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        std::size_t const end = line.find(' ', start);
        fields.push_back(line.substr(start, end == line.npos ? line.npos : end - start));
        if (end == line.npos)
            break;
        start = end + 1;
    }
    if (fields.size() != (file_version == 1 ? 3u : 4u))
        return std::nullopt;
    auto const score = positive_number(fields[0]);
    auto const wave = positive_number(fields[1]);
    if (!score || !wave || !is_date(fields[2]))
        return std::nullopt;
    ScoreRecord record{*score, *wave, std::string(fields[2])};
    if (file_version > 1 && fields[3] != "-") {
        if (!BestScores::is_replay_name(fields[3]))
            return std::nullopt;
        record.replay = fields[3];
    }
    return record;
}

// Best first; among equal scores the order given, which is the order the games were played.
std::vector<ScoreRecord> ranked(std::vector<ScoreRecord> records) {
    std::stable_sort(records.begin(), records.end(),
                     [](ScoreRecord const& a, ScoreRecord const& b) { return a.score > b.score; });
    if (records.size() > BestScores::kept)
        records.resize(BestScores::kept);
    return records;
}

std::vector<ScoreRecord> merged(std::vector<ScoreRecord> saved, std::vector<ScoreRecord> const& pending) {
    saved.insert(saved.end(), pending.begin(), pending.end());
    return ranked(std::move(saved));
}

} // namespace

std::string local_date(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

std::string BestScores::to_text(std::vector<ScoreRecord> const& table) {
    std::string text = std::string(header) + std::to_string(version) + "\n";
    for (auto const& record : table)
        text += std::to_string(record.score) + " " + std::to_string(record.wave) + " " + record.date + " " +
                (record.replay.empty() ? "-" : record.replay) + "\n";
    return text;
}

bool BestScores::is_replay_name(std::string_view name) {
    if (name.empty() || name.size() > 100 || name.front() == '.')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '-' || c == '_';
    });
}

BestScores::Parsed BestScores::parse(std::string_view text) {
    Parsed parsed;
    int number = 0;
    // Until a header says otherwise (one lost to a garbage line), rows of either version.
    std::optional<int> file_version;
    int bad_lines = 0;
    auto const bad = [&](std::string const& problem) {
        if (bad_lines++ == 0)
            parsed.problem = problem;
    };
    while (!text.empty()) {
        ++number;
        std::size_t const end = text.find('\n');
        std::string_view const line = text.substr(0, end);
        text.remove_prefix(end == text.npos ? text.size() : end + 1);
        auto const found =
            line.starts_with(header) ? positive_number(line.substr(header.size())) : std::nullopt;
        if (found && *found > version) {
            // A later game's file, whatever came before its header: never this game's to mend.
            parsed = {};
            parsed.later_version = *found;
            return parsed;
        }
        // The header, on the first line or after garbage lines that took its place.
        if (found && !file_version) {
            file_version = *found;
            continue;
        }
        if (number == 1)
            bad("line 1: " + quoted(line) + " is not \"vorlix best scores " + std::to_string(version) + "\"");
        // Each row stands on its own: a bad line costs itself alone.
        auto record = parse_record(line, file_version.value_or(version));
        if (!record && !file_version)
            record = parse_record(line, 1);
        if (!record) {
            if (number > 1)
                bad("line " + std::to_string(number) + ": " + quoted(line) + " is not " +
                    (file_version == 1 ? "SCORE WAVE DATE" : "SCORE WAVE DATE REPLAY"));
            continue;
        }
        parsed.table.push_back(std::move(*record));
    }
    if (number == 0)
        parsed.problem = "the file is empty";
    if (bad_lines > 1)
        parsed.problem +=
            " (and " + std::to_string(bad_lines - 1) + " more line" + (bad_lines > 2 ? "s" : "") + ")";
    parsed.table = ranked(std::move(parsed.table));
    return parsed;
}

BestScores::BestScores(fs::path folder, std::FILE* err)
    : m_file(std::move(folder) / file_name, max_file_bytes, storage::KeptFile::Sharing::locked,
             {.contents = "best scores",
              .kind = "a best-scores file",
              .afresh = "starting afresh",
              .mended = "keeping the games it could read",
              .unreadable = leave_alone,
              .stuck = leave_alone},
             err) {
    load();
    m_table = merged(m_saved, m_pending);
}

std::optional<ScoreRecord> BestScores::best() const {
    if (m_table.empty())
        return std::nullopt;
    return m_table.front();
}

BestScores::Added BestScores::add(ScoreRecord record, UnderLock const& under_lock) {
    if (record.score <= 0) {
        // Not a record, but what lies on disk is handed over all the same.
        if (under_lock) {
            storage::KeptFile::Lock const lock(m_file);
            if (lock.held()) {
                load();
                m_table = merged(m_saved, m_pending);
                if (!m_file.left_alone())
                    under_lock(m_table);
            }
        }
        return {};
    }
    if (record.date.empty())
        record.date = local_date(std::time(nullptr));
    verify(record.wave > 0 && is_date(record.date) &&
               (record.replay.empty() || is_replay_name(record.replay)),
           "a best-score record has a wave, a YYYY-MM-DD date and a plain replay name");

    // Read again under the lock, so that the games another process saved since are kept.
    storage::KeptFile::Lock const lock(m_file);
    if (lock.held())
        load();
    else
        m_file.report_unsaved(lock.failure());

    std::vector<ScoreRecord> const before = merged(m_saved, m_pending);
    m_pending.push_back(record);
    // Beyond its ten best, no game of this run can ever be among the ten.
    m_pending = ranked(std::move(m_pending));
    m_table = merged(m_saved, m_pending);

    bool saved = false;
    if (lock.held() && m_file.save(to_text(m_table))) {
        m_saved = m_table;
        m_pending.clear();
        saved = true;
    }
    if (lock.held() && !m_file.left_alone() && under_lock)
        under_lock(m_table);

    // The stable ranking puts this game after every game before it with the same score.
    std::size_t const index = static_cast<std::size_t>(std::count_if(
        before.begin(), before.end(), [&](ScoreRecord const& r) { return r.score >= record.score; }));
    Added added;
    if (index < kept) {
        added.index = index;
        // First means strictly above every game before it.
        added.new_best = index == 0;
        added.kept = saved && storage::KeptFile::saves_last();
    }
    return added;
}

void BestScores::load() {
    Parsed parsed;
    auto const found = m_file.load([&](std::string const& text) -> storage::KeptFile::Verdict {
        parsed = parse(text);
        if (parsed.later_version)
            return {storage::KeptFile::Verdict::Kind::left_alone,
                    m_file.path().string() + " is from a later Vorlix (best scores " +
                        std::to_string(*parsed.later_version) + "); " + leave_alone};
        if (!parsed.problem.empty())
            return {storage::KeptFile::Verdict::Kind::broken, parsed.problem,
                    parsed.table.empty() ? std::nullopt : std::optional(to_text(parsed.table))};
        return {};
    });
    using Found = storage::KeptFile::Found;
    if (found == Found::understood || found == Found::mended) {
        m_saved = std::move(parsed.table);
    } else if (found != Found::left_alone) {
        m_saved.clear();
        // The good rows of a file set aside whose mended text could not be written: the
        // next save writes them.
        if (found == Found::set_aside)
            m_pending = merged(std::move(parsed.table), m_pending);
    }
}

std::set<std::string> BestScores::named_aside() const {
    std::set<std::string> names;
    for (auto const& path : storage::set_aside_files(m_file.path())) {
        storage::FileText const file = storage::read_whole_file(path, max_aside_bytes);
        // Any word that could name a replay: a garbage line names its replay as well as a
        // good one.
        std::string_view text = file.text;
        while (!text.empty()) {
            std::size_t const start = text.find_first_not_of(" \n");
            if (start == text.npos)
                break;
            text.remove_prefix(start);
            std::size_t const end = text.find_first_of(" \n");
            std::string_view const word = text.substr(0, end);
            if (is_replay_name(word))
                names.emplace(word);
            text.remove_prefix(end == text.npos ? text.size() : end);
        }
    }
    return names;
}

} // namespace vorlix
