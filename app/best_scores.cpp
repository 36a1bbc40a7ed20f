#include "app/best_scores.h"

#include "engine/core/contract.h"
#include "engine/core/log.h"
#include "engine/storage/file_lock.h"
#include "engine/storage/set_aside.h"
#include "engine/storage/whole_file.h"

#include <algorithm>
#include <charconv>
#include <climits>

namespace vorlix {

namespace fs = std::filesystem;

namespace {

// Far beyond any table's text; a larger file is not one.
constexpr std::size_t max_file_bytes = 64 * 1024;
constexpr std::string_view header = "vorlix best scores ";
constexpr char const for_this_run[] = " and keeping best scores for this run only";

std::optional<int> positive_number(std::string_view text) {
    int value = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value <= 0)
        return std::nullopt;
    return value;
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

std::optional<ScoreRecord> parse_record(std::string_view line) {
    std::size_t const first = line.find(' ');
    std::size_t const second = first == line.npos ? line.npos : line.find(' ', first + 1);
    if (second == line.npos)
        return std::nullopt;
    auto const score = positive_number(line.substr(0, first));
    auto const wave = positive_number(line.substr(first + 1, second - first - 1));
    std::string_view const date = line.substr(second + 1);
    if (!score || !wave || !is_date(date))
        return std::nullopt;
    return ScoreRecord{*score, *wave, std::string(date)};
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
        text += std::to_string(record.score) + " " + std::to_string(record.wave) + " " + record.date + "\n";
    return text;
}

BestScores::Parsed BestScores::parse(std::string_view text) {
    Parsed parsed;
    int number = 0;
    while (!text.empty()) {
        ++number;
        std::size_t const end = text.find('\n');
        std::string_view const line = text.substr(0, end);
        text.remove_prefix(end == text.npos ? text.size() : end + 1);
        if (number == 1) {
            auto const found =
                line.starts_with(header) ? positive_number(line.substr(header.size())) : std::nullopt;
            if (found && *found > version) {
                parsed.later_version = *found;
                return parsed;
            }
            if (found != version) {
                parsed.problem = "line 1: " + quoted(line) + " is not \"vorlix best scores 1\"";
                return parsed;
            }
            continue;
        }
        auto const record = parse_record(line);
        if (!record) {
            parsed.problem =
                "line " + std::to_string(number) + ": " + quoted(line) + " is not SCORE WAVE DATE";
            parsed.table.clear();
            return parsed;
        }
        parsed.table.push_back(*record);
    }
    if (number == 0)
        parsed.problem = "the file is empty";
    parsed.table = ranked(std::move(parsed.table));
    return parsed;
}

BestScores::BestScores(fs::path folder, std::FILE* err) : m_path(std::move(folder) / file_name), m_err(err) {
    Loaded loaded = load(false);
    if (loaded.broken) {
        // Set aside under the lock, so that a file another game has just written whole is
        // read again rather than moved.
        storage::FileLock lock(m_path);
        loaded = load(true);
    }
    if (!loaded.problem.empty())
        report(loaded.problem);
    if (loaded.set_aside_as)
        m_set_aside_as = loaded.set_aside_as;
    m_saved = std::move(loaded.table);
    m_table = m_saved;
}

std::optional<ScoreRecord> BestScores::best() const {
    if (m_table.empty())
        return std::nullopt;
    return m_table.front();
}

BestScores::Added BestScores::add(ScoreRecord record) {
    if (record.score <= 0)
        return {};
    if (record.date.empty())
        record.date = local_date(std::time(nullptr));
    verify(record.wave > 0 && is_date(record.date), "a best-score record has a wave and a YYYY-MM-DD date");

    storage::FileLock lock(m_path);
    std::string failure;
    bool writable = true;
    if (lock.locked()) {
        Loaded loaded = load(true);
        if (!loaded.problem.empty())
            report(loaded.problem);
        if (loaded.set_aside_as)
            m_set_aside_as = loaded.set_aside_as;
        // The line just told says why nothing is written.
        writable = loaded.writable;
        if (writable)
            m_saved = std::move(loaded.table);
    } else {
        failure = lock.failure();
    }

    std::vector<ScoreRecord> const before = merged(m_saved, m_pending);
    m_pending.push_back(record);
    // Beyond its ten best, no game of this run can ever be among the ten.
    m_pending = ranked(std::move(m_pending));
    m_table = merged(m_saved, m_pending);

    if (writable && failure.empty()) {
        if (auto const written = storage::replace_whole_file(m_path, to_text(m_table))) {
            failure = *written;
        } else {
            m_saved = m_table;
            m_pending.clear();
        }
    }
    if (!failure.empty())
        report("cannot save best scores to " + m_path.string() + ": " + failure +
               "; keeping them for this run only");

    // The stable ranking puts this game after every game before it with the same score.
    std::size_t const index = static_cast<std::size_t>(std::count_if(
        before.begin(), before.end(), [&](ScoreRecord const& r) { return r.score >= record.score; }));
    Added added;
    if (index < kept) {
        added.index = index;
        // First means strictly above every game before it.
        added.new_best = index == 0;
    }
    return added;
}

BestScores::Loaded BestScores::load(bool may_set_aside) const {
    Loaded loaded;
    storage::FileText const file = storage::read_whole_file(m_path, max_file_bytes);
    std::string problem;
    switch (file.state) {
    case storage::FileText::State::missing:
        return loaded;
    case storage::FileText::State::failed:
        loaded.writable = false;
        loaded.problem = "cannot read best scores from " + m_path.string() + ": " + file.failure +
                         "; leaving it as it is" + for_this_run;
        return loaded;
    case storage::FileText::State::too_large:
        problem = "it is larger than " + std::to_string(max_file_bytes) + " bytes";
        break;
    case storage::FileText::State::read: {
        Parsed parsed = parse(file.text);
        if (parsed.later_version) {
            loaded.writable = false;
            loaded.problem = m_path.string() + " is from a later Vorlix (best scores " +
                             std::to_string(*parsed.later_version) + "); leaving it as it is" + for_this_run;
            return loaded;
        }
        if (parsed.problem.empty()) {
            loaded.table = std::move(parsed.table);
            return loaded;
        }
        problem = std::move(parsed.problem);
        break;
    }
    }

    loaded.broken = true;
    loaded.writable = false;
    std::string const what = m_path.string() + " is not a best-scores file (" + problem + ")";
    if (!may_set_aside) {
        loaded.problem = what;
        return loaded;
    }
    storage::SetAside const aside = storage::set_aside(m_path, std::time(nullptr));
    if (aside.kept_as) {
        loaded.set_aside_as = aside.kept_as;
        loaded.writable = true;
        loaded.problem = what + "; kept aside as " + aside.kept_as->string() + "; starting afresh";
    } else {
        loaded.problem =
            what + "; cannot set it aside (" + aside.failure + "); leaving it as it is" + for_this_run;
    }
    return loaded;
}

void BestScores::report(std::string const& line) {
    if (m_reported.insert(line).second)
        report_error(line, m_err);
}

} // namespace vorlix
