#pragma once

// Everything the board keeps, in one SQLite database: each run received (its exact bytes,
// its name, when and from where), the verification queue, and what verification found.
// The runs waiting for a worker are the queue: a run is queued, running, then accepted
// with the score the board computed, or rejected with the reason. Every statement is a
// prepared one; one connection, used by one thread at a time.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace vorlix::board {

// Milliseconds since 1970-01-01 UTC.
using Millis = std::int64_t;

enum class Period { All, Month, Week, Day };
inline constexpr Period all_periods[] = {Period::All, Period::Month, Period::Week, Period::Day};
std::string_view period_name(Period period);
std::optional<Period> parse_period(std::string_view text);
// Where the period that holds `now` starts, in UTC: the month's first day, the week's
// Monday, the day's midnight; the earliest time for All.
Millis period_start(Period period, Millis now);
// "2026-12-18T13:05:00Z".
std::string utc_text(Millis when);

enum class RunState { Queued, Running, Accepted, Rejected };
std::string_view state_name(RunState state);

struct RunRecord {
    std::int64_t id = 0;
    std::string name;
    Millis received = 0;
    RunState state = RunState::Queued;
    // Verifications started; a run is tried at most twice.
    int attempts = 0;
    std::optional<int> score;
    std::optional<int> wave;
    std::optional<std::string> reason;
};

struct BoardRow {
    int rank = 0;
    std::int64_t id = 0;
    std::string name;
    int score = 0;
    int wave = 0;
    Millis received = 0;
};

struct Job {
    std::int64_t id = 0;
    std::string replay;
    int attempts = 0;
};

class Store {
public:
    static constexpr int schema_version = 1;

    // Opens (making it and its folder when missing) and brings the schema to this version;
    // throws std::runtime_error with a one-line reason.
    explicit Store(std::filesystem::path const& file);
    ~Store();
    Store(Store const&) = delete;
    Store& operator=(Store const&) = delete;

    struct Submitted {
        std::int64_t id = 0;
        // False when the same bytes came before: the first run stands, name and all.
        bool fresh = false;
    };
    Submitted submit(std::string const& name, std::string const& address, std::string const& replay,
                     Millis now);

    std::optional<RunRecord> run(std::int64_t id);
    std::optional<std::string> replay(std::int64_t id);

    // The oldest queued run, now running, its attempts counted.
    std::optional<Job> claim();
    void accept(std::int64_t id, int score, int wave, Millis now);
    void reject(std::int64_t id, std::string const& reason, Millis now);
    // Back in the queue, for another worker.
    void requeue(std::int64_t id);
    // At start: runs left running by a board that stopped go back to the queue. Returns
    // how many.
    int recover();

    // Accepted runs received in the period, best score first, equal scores by the earlier
    // submission.
    std::vector<BoardRow> board(Period period, Millis now, int limit, int offset);
    // The run's rank on that board, when it is on it.
    std::optional<int> rank(std::int64_t id, Period period, Millis now);

private:
    class Statement;
    void execute(char const* sql);

    std::mutex m_mutex;
    sqlite3* m_db = nullptr;
};

// The SHA-256 of `bytes`, in hexadecimal: a run's identity.
std::string digest(std::string_view bytes);

} // namespace vorlix::board
