/*
 * Keeps the runs and their verification queue in one SQLite connection, which the Store's methods
 * share under a mutex. A run enters through submit as queued, claim moves it to running and hands
 * out its bytes, and accept, reject or requeue settles it; those three change a run only while it
 * is running. board and rank read accepted rows alone, from the time period_start gives, and must
 * agree on the order. Queries on runs go through a Statement, which turns SQLite's errors into
 * std::runtime_error. recover belongs before the first claim, since it requeues whatever is
 * running.
 */
#include "board/store.h"

#include <openssl/sha.h>
#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <limits>
#include <stdexcept>

namespace vorlix::board {

std::string_view period_name(Period period) {
    switch (period) {
    case Period::All:
        return "all";
    case Period::Month:
        return "month";
    case Period::Week:
        return "week";
    case Period::Day:
        return "day";
    }
    return "all";
}

// Asks period_name for each spelling, so the two cannot drift apart. The match is exact: "week"
// parses, while "Week" or an empty text gives nullopt.
std::optional<Period> parse_period(std::string_view text) {
    for (Period const period : all_periods)
        if (period_name(period) == text)
            return period;
    return std::nullopt;
}

Millis period_start(Period period, Millis now) {
    using namespace std::chrono;
    // The least value there is, so received >= start holds for every run and the queries need no
    // separate form for All.
    if (period == Period::All)
        return std::numeric_limits<Millis>::min();
    // floor rounds down even before 1970, where a plain cast would round toward zero and land on
    // the next day.
    sys_days const today = floor<days>(sys_time<milliseconds>(milliseconds(now)));
    sys_days start = today;
    // The difference of two weekdays is 0 to 6 days, never negative: 2 on a Wednesday, 6 on a
    // Sunday, so a Sunday belongs to the week begun the Monday before.
    if (period == Period::Week)
        start = today - (weekday(today) - Monday);
    else if (period == Period::Month) {
        year_month_day const date(today);
        start = sys_days(date.year() / date.month() / 1);
    }
    return duration_cast<milliseconds>(start.time_since_epoch()).count();
}

std::string utc_text(Millis when) {
    // Division rounds toward zero, so a negative time with part of a second left over goes down
    // one more: -1500 gives -1, then -2, while -2000 gives -2 at once.
    std::time_t const seconds = static_cast<std::time_t>(when / 1000 - (when % 1000 < 0 ? 1 : 0));
    std::tm parts{};
    // The _r form fills the caller's own struct; gmtime's shared one could be overwritten by
    // another thread.
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::string_view state_name(RunState state) {
    switch (state) {
    case RunState::Queued:
        return "queued";
    case RunState::Running:
        return "running";
    case RunState::Accepted:
        return "accepted";
    case RunState::Rejected:
        return "rejected";
    }
    return "queued";
}

namespace {
// Throws where parse_period returns nullopt: the column's CHECK admits only these four words, so
// another one is a broken database and not a case to handle.
RunState parse_state(std::string_view text) {
    for (RunState const state : {RunState::Queued, RunState::Running, RunState::Accepted, RunState::Rejected})
        if (state_name(state) == text)
            return state;
    throw std::runtime_error("the database holds a run in an unknown state '" + std::string(text) + "'");
}
} // namespace

std::string digest(std::string_view bytes) {
    unsigned char hash[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size(), hash);
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned char const byte : hash) {
        // High half first: the byte 0x3f adds "3f", and the 32 bytes make 64 characters. submit
        // compares this text with stored digests, so a change of case or order would make old runs
        // look new.
        text += hex[byte >> 4];
        text += hex[byte & 15];
    }
    return text;
}

// One prepared statement, its values bound by position from 1, finalized when let go of.
class Store::Statement {
public:
    // When this throws, the destructor does not run, but nothing leaks: a failed prepare leaves
    // the statement null.
    Statement(sqlite3* db, char const* sql) : m_db(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("the database refused a statement: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(Statement const&) = delete;
    Statement& operator=(Statement const&) = delete;

    // Each bind takes the next position, so the calls must follow the order of the ? marks in the
    // SQL. Returning the statement lets them chain.
    Statement& bind(std::int64_t value) {
        check(sqlite3_bind_int64(m_statement, ++m_bound, value));
        return *this;
    }
    Statement& bind(std::string_view text) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's text may
        // be gone by the time of step().
        check(sqlite3_bind_text(m_statement, ++m_bound, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind_blob(std::string_view bytes) {
        check(sqlite3_bind_blob(m_statement, ++m_bound, bytes.data(), static_cast<int>(bytes.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    // True while a row comes.
    bool step() {
        int const result = sqlite3_step(m_statement);
        if (result == SQLITE_ROW)
            return true;
        if (result == SQLITE_DONE)
            return false;
        // Anything but a row or the end throws, a lock still busy after the timeout and a broken
        // constraint included.
        throw std::runtime_error(std::string("the database failed: ") + sqlite3_errmsg(m_db));
    }
    std::int64_t integer(int column) { return sqlite3_column_int64(m_statement, column); }
    bool null(int column) { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    // Reading through the blob call serves both TEXT and BLOB columns, and taking the length from
    // SQLite keeps zero bytes inside a replay. NULL and an empty value both come back as an empty
    // string; null() tells them apart.
    std::string text(int column) {
        auto const* data = static_cast<char const*>(sqlite3_column_blob(m_statement, column));
        return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column)))
                    : std::string();
    }

private:
    void check(int result) {
        if (result != SQLITE_OK)
            throw std::runtime_error(std::string("the database refused a value: ") + sqlite3_errmsg(m_db));
    }

    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
    int m_bound = 0;
};

Store::Store(std::filesystem::path const& file) {
    std::error_code error;
    // A failure here is not reported on its own: the open below then fails and gives the reason.
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), error);
    if (sqlite3_open_v2(file.c_str(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open normally still leaves a handle, which holds the message and has to be
        // closed. The message is copied first, because closing frees it.
        std::string const reason = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        throw std::runtime_error("cannot open the database " + file.string() + ": " + reason);
    }
    // A constructor that throws gets no destructor call, so the handle must be closed here before
    // the exception goes on.
    try {
        // A statement that meets another connection's lock retries for up to 5 seconds before it
        // fails.
        sqlite3_busy_timeout(m_db, 5000);
        execute("PRAGMA journal_mode=WAL");
        // With the write-ahead log, NORMAL can lose the latest commits in a power cut but does not
        // corrupt the database.
        execute("PRAGMA synchronous=NORMAL");
        execute("PRAGMA foreign_keys=ON");
        execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        std::optional<std::int64_t> version;
        {
            // The inner block finalizes this statement before the schema is written and before the
            // handler could close the handle; sqlite3_close refuses while a statement is open. No
            // row means a new database.
            Statement read(m_db, "SELECT version FROM schema_version");
            if (read.step())
                version = read.integer(0);
        }
        if (version && *version > schema_version)
            throw std::runtime_error("the database " + file.string() + " has schema version " +
                                     std::to_string(*version) + ", newer than this board's " +
                                     std::to_string(schema_version));
        if (!version) {
            // The tables and the version row appear together or not at all. If a step fails,
            // closing the connection rolls back, and the next start finds no version and begins
            // again.
            execute("BEGIN IMMEDIATE");
            execute("CREATE TABLE runs ("
                    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                    " digest TEXT NOT NULL UNIQUE,"
                    " name TEXT NOT NULL,"
                    " address TEXT NOT NULL,"
                    " received INTEGER NOT NULL,"
                    " replay BLOB NOT NULL,"
                    " state TEXT NOT NULL CHECK (state IN ('queued', 'running', 'accepted', 'rejected')),"
                    " attempts INTEGER NOT NULL DEFAULT 0,"
                    " score INTEGER, wave INTEGER, reason TEXT, verified INTEGER)");
            // Follows board()'s filter and order, so the best rows can be read in sequence without
            // sorting all accepted runs.
            execute("CREATE INDEX runs_board ON runs (state, score DESC, received, id)");
            execute("CREATE INDEX runs_received ON runs (state, received)");
            execute("INSERT INTO schema_version (version) VALUES (1)");
            execute("COMMIT");
        }
    } catch (...) {
        sqlite3_close(m_db);
        throw;
    }
}

Store::~Store() {
    sqlite3_close(m_db);
}

void Store::execute(char const* sql) {
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // SQLite allocated the message, so it is copied and then released with sqlite3_free before
        // the throw.
        std::string const reason = message ? message : "unknown error";
        sqlite3_free(message);
        throw std::runtime_error("the database failed: " + reason);
    }
}

// Look-up and insert happen under one lock, so two threads sending the same bytes get one run: the
// second finds the first's id and gets fresh = false. The new name and address are then dropped.
Store::Submitted Store::submit(std::string const& name, std::string const& address, std::string const& replay,
                               Millis now) {
    std::lock_guard const lock(m_mutex);
    std::string const id_digest = digest(replay);
    // Looked for first, so that a run sent again takes no number.
    Statement find(m_db, "SELECT id FROM runs WHERE digest = ?");
    find.bind(id_digest);
    if (find.step())
        return {find.integer(0), false};
    Statement insert(m_db, "INSERT INTO runs (digest, name, address, received, replay, state)"
                           " VALUES (?, ?, ?, ?, ?, 'queued') RETURNING id");
    insert.bind(id_digest).bind(name).bind(address).bind(now).bind_blob(replay);
    if (!insert.step())
        throw std::runtime_error("the database lost a run it was given");
    std::int64_t const id = insert.integer(0);
    // Runs the insert to its end, so that an error while committing is thrown here and not lost
    // when the statement is finalized.
    while (insert.step()) {
    }
    return {id, true};
}

std::optional<RunRecord> Store::run(std::int64_t id) {
    std::lock_guard const lock(m_mutex);
    Statement find(m_db,
                   "SELECT id, name, received, state, attempts, score, wave, reason FROM runs WHERE id = ?");
    find.bind(id);
    if (!find.step())
        return std::nullopt;
    RunRecord run;
    run.id = find.integer(0);
    run.name = find.text(1);
    run.received = find.integer(2);
    run.state = parse_state(find.text(3));
    run.attempts = static_cast<int>(find.integer(4));
    // Score, wave and reason stay empty until a verdict sets them. Without the check a NULL would
    // read as 0 or as an empty text.
    if (!find.null(5))
        run.score = static_cast<int>(find.integer(5));
    if (!find.null(6))
        run.wave = static_cast<int>(find.integer(6));
    if (!find.null(7))
        run.reason = find.text(7);
    return run;
}

std::optional<std::string> Store::replay(std::int64_t id) {
    std::lock_guard const lock(m_mutex);
    Statement find(m_db, "SELECT replay FROM runs WHERE id = ?");
    find.bind(id);
    if (!find.step())
        return std::nullopt;
    return find.text(0);
}

std::optional<Job> Store::claim() {
    std::lock_guard const lock(m_mutex);
    // Choosing the run and marking it are one statement, so no two claims get the same run.
    // RETURNING gives the values after the update: the first claim of a run sees attempts = 1.
    Statement take(m_db, "UPDATE runs SET state = 'running', attempts = attempts + 1"
                         " WHERE id = (SELECT id FROM runs WHERE state = 'queued' ORDER BY id LIMIT 1)"
                         " RETURNING id, replay, attempts");
    if (!take.step())
        return std::nullopt;
    Job job{take.integer(0), take.text(1), static_cast<int>(take.integer(2))};
    while (take.step()) {
    }
    return job;
}

void Store::accept(std::int64_t id, int score, int wave, Millis now) {
    std::lock_guard const lock(m_mutex);
    // The test on state makes a late or repeated verdict change nothing, without an error. The
    // statement returns no rows, so a single step completes it.
    Statement done(m_db,
                   "UPDATE runs SET state = 'accepted', score = ?, wave = ?, verified = ?, reason = NULL"
                   " WHERE id = ? AND state = 'running'");
    done.bind(score).bind(wave).bind(now).bind(id).step();
}

void Store::reject(std::int64_t id, std::string const& reason, Millis now) {
    std::lock_guard const lock(m_mutex);
    Statement done(m_db, "UPDATE runs SET state = 'rejected', reason = ?, verified = ?"
                         " WHERE id = ? AND state = 'running'");
    done.bind(reason).bind(now).bind(id).step();
}

void Store::requeue(std::int64_t id) {
    std::lock_guard const lock(m_mutex);
    // Leaves attempts as it is, so the next claim of a run tried once hands it out with 2. The id
    // is kept too, which puts the run ahead of later ones.
    Statement back(m_db, "UPDATE runs SET state = 'queued' WHERE id = ? AND state = 'running'");
    back.bind(id).step();
}

int Store::recover() {
    std::lock_guard const lock(m_mutex);
    Statement back(m_db, "UPDATE runs SET state = 'queued' WHERE state = 'running'");
    back.step();
    // Counts the rows of the connection's latest change, so it must be read before the lock is
    // released.
    return sqlite3_changes(m_db);
}

std::vector<BoardRow> Store::board(Period period, Millis now, int limit, int offset) {
    std::lock_guard const lock(m_mutex);
    Statement rows(m_db, "SELECT id, name, score, wave, received FROM runs"
                         " WHERE state = 'accepted' AND received >= ?"
                         " ORDER BY score DESC, received ASC, id ASC LIMIT ? OFFSET ?");
    rows.bind(period_start(period, now)).bind(limit).bind(offset);
    std::vector<BoardRow> board;
    // Ranks count on from the offset: with offset 20 the first row is 21. Equal scores still get
    // different ranks, since time and then id decide between them.
    while (rows.step())
        board.push_back({offset + static_cast<int>(board.size()) + 1, rows.integer(0), rows.text(1),
                         static_cast<int>(rows.integer(2)), static_cast<int>(rows.integer(3)),
                         rows.integer(4)});
    return board;
}

// Counts the runs ahead of this one and adds 1, so the leader is 1. Its ordering must mirror
// board()'s: of two runs with 900 points, the one received later has one run above it and is 2.
std::optional<int> Store::rank(std::int64_t id, Period period, Millis now) {
    std::lock_guard const lock(m_mutex);
    Millis const start = period_start(period, now);
    Statement self(m_db,
                   "SELECT score, received FROM runs WHERE id = ? AND state = 'accepted' AND received >= ?");
    self.bind(id).bind(start);
    if (!self.step())
        return std::nullopt;
    std::int64_t const score = self.integer(0);
    std::int64_t const received = self.integer(1);
    Statement above(m_db, "SELECT count(*) FROM runs WHERE state = 'accepted' AND received >= ?"
                          " AND (score > ? OR (score = ? AND (received < ? OR (received = ? AND id < ?))))");
    // Every ? has a position of its own, so score and received are bound twice.
    above.bind(start).bind(score).bind(score).bind(received).bind(received).bind(id);
    above.step();
    return static_cast<int>(above.integer(0)) + 1;
}

} // namespace vorlix::board
