/*
 * Exercises the board's database directly, without a server or workers: the test plays both parts
 * by calling submit, claim, then accept or reject. A run goes from queued to running to accepted
 * or rejected, and only an accepted one is ranked. Times are passed in as arguments, so the
 * periods can be checked at chosen moments.
 */
#include "board/store.h"

#include "support/temporary_folder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace vorlix::board {
namespace {

// 2026-12-16 (a Wednesday) 10:00 UTC.
constexpr Millis wednesday = 1'797'415'200'000;
constexpr Millis hour = 3'600'000;
constexpr Millis day = 24 * hour;

TEST(BoardPeriods, start_at_the_utc_month_week_and_day) {
    EXPECT_EQ(utc_text(wednesday), "2026-12-16T10:00:00Z");
    EXPECT_EQ(utc_text(period_start(Period::Day, wednesday)), "2026-12-16T00:00:00Z");
    EXPECT_EQ(utc_text(period_start(Period::Week, wednesday)), "2026-12-14T00:00:00Z");
    EXPECT_EQ(utc_text(period_start(Period::Month, wednesday)), "2026-12-01T00:00:00Z");
    // A Monday's week starts that day, a Sunday's six days before.
    EXPECT_EQ(utc_text(period_start(Period::Week, wednesday - 2 * day)), "2026-12-14T00:00:00Z");
    EXPECT_EQ(utc_text(period_start(Period::Week, wednesday + 4 * day)), "2026-12-14T00:00:00Z");
    // Sixteen days on is 2027-01-01 at 10:00, so the month starts that same day, in a new year.
    EXPECT_EQ(utc_text(period_start(Period::Month, wednesday + 16 * day)), "2027-01-01T00:00:00Z");
    EXPECT_EQ(parse_period("week"), Period::Week);
    EXPECT_EQ(parse_period("year"), std::nullopt);
}

class BoardStore : public ::testing::Test {
protected:
    testing::TemporaryFolder m_folder;
    Store m_store{m_folder.path() / "board" / "board.sqlite3"};

    // Takes a run through the whole path to the ranking. Name, score and time together make the
    // bytes, since equal bytes would be merged into one run. The queue must be empty beforehand,
    // or claim() could hand out another run than the one just submitted.
    std::int64_t accepted(std::string const& name, int score, Millis at) {
        auto const submitted =
            m_store.submit(name, "10.0.0.1", name + std::to_string(score) + std::to_string(at), at);
        auto const job = m_store.claim();
        EXPECT_TRUE(job && job->id == submitted.id);
        m_store.accept(submitted.id, score, 2, at);
        return submitted.id;
    }
    std::vector<std::string> names(Period period, Millis now, int limit = 10, int offset = 0) {
        std::vector<std::string> names;
        // The rank is put before the name so that one comparison checks both.
        for (auto const& row : m_store.board(period, now, limit, offset))
            names.push_back(std::to_string(row.rank) + " " + row.name);
        return names;
    }
};

TEST_F(BoardStore, ranks_by_score_then_earlier_submission_in_each_period) {
    accepted("old", 50, wednesday - 40 * day);
    accepted("monday", 30, wednesday - 2 * day);
    // Submitted to the store before "tie early" but with a later time, so a ranking by id would
    // put the two the wrong way round.
    auto const late_tie = accepted("tie late", 30, wednesday + hour);
    accepted("tie early", 30, wednesday);
    accepted("best", 90, wednesday + 2 * hour);
    Millis const now = wednesday + 3 * hour;
    EXPECT_EQ(names(Period::All, now),
              (std::vector<std::string>{"1 best", "2 old", "3 monday", "4 tie early", "5 tie late"}));
    EXPECT_EQ(names(Period::Month, now),
              (std::vector<std::string>{"1 best", "2 monday", "3 tie early", "4 tie late"}));
    EXPECT_EQ(names(Period::Day, now), (std::vector<std::string>{"1 best", "2 tie early", "3 tie late"}));
    // Ranks count from the top of the whole board, not of the page: after skipping two, the first
    // row is 3.
    EXPECT_EQ(names(Period::All, now, 2, 2), (std::vector<std::string>{"3 monday", "4 tie early"}));
    EXPECT_EQ(m_store.rank(late_tie, Period::All, now), 5);
    EXPECT_EQ(m_store.rank(late_tie, Period::Day, now), 3);
    // A day later the period starts at 2026-12-17T00:00, after this run, which then has no rank
    // rather than a last one.
    EXPECT_EQ(m_store.rank(late_tie, Period::Day, now + day), std::nullopt);
}

TEST_F(BoardStore, the_same_bytes_are_one_run_and_only_accepted_runs_are_ranked) {
    auto const first = m_store.submit("Léa", "10.0.0.1", "bytes", wednesday);
    auto const again = m_store.submit("Zoé", "10.0.0.2", "bytes", wednesday + hour);
    EXPECT_TRUE(first.fresh);
    EXPECT_FALSE(again.fresh);
    EXPECT_EQ(again.id, first.id);
    EXPECT_EQ(m_store.run(first.id)->name, "Léa");
    EXPECT_EQ(m_store.replay(first.id), "bytes");

    // The explicit length keeps the zero byte, which must neither end the stored replay nor make
    // it equal to another.
    auto const other = m_store.submit("Max", "10.0.0.1", std::string("by\0tes", 6), wednesday);
    // The id follows directly: the repeated submission used none up.
    EXPECT_EQ(other.id, first.id + 1);
    EXPECT_EQ(m_store.replay(other.id), std::string("by\0tes", 6));
    auto const job = m_store.claim();
    ASSERT_TRUE(job);
    // Of the two runs waiting, the one submitted first is handed out first.
    EXPECT_EQ(job->id, first.id);
    EXPECT_EQ(job->attempts, 1);
    m_store.reject(first.id, "Cannot replay x: cut", wednesday);
    EXPECT_EQ(m_store.run(first.id)->state, RunState::Rejected);
    EXPECT_EQ(m_store.run(first.id)->reason, "Cannot replay x: cut");
    EXPECT_TRUE(m_store.board(Period::All, wednesday, 10, 0).empty());
    EXPECT_EQ(m_store.rank(first.id, Period::All, wednesday), std::nullopt);
    // The other is still waiting: not ranked either.
    EXPECT_EQ(m_store.run(other.id)->state, RunState::Queued);
    EXPECT_TRUE(m_store.board(Period::All, wednesday, 10, 0).empty());
}

TEST_F(BoardStore, a_run_left_running_goes_back_to_the_queue_and_counts_its_attempts) {
    auto const id = m_store.submit("Léa", "10.0.0.1", "bytes", wednesday).id;
    EXPECT_EQ(m_store.claim()->attempts, 1);
    // The only run is already being worked on, so there is nothing to hand out.
    EXPECT_EQ(m_store.claim(), std::nullopt);
    m_store.requeue(id);
    EXPECT_EQ(m_store.claim()->attempts, 2);
    // A board stopped mid-run leaves it running; the next one starts by taking it back.
    EXPECT_EQ(m_store.recover(), 1);
    EXPECT_EQ(m_store.run(id)->state, RunState::Queued);
    EXPECT_EQ(m_store.claim()->attempts, 3);
}

TEST_F(BoardStore, keeps_its_runs_across_openings_and_refuses_a_newer_schema) {
    auto const path = m_folder.path() / "board" / "board.sqlite3";
    auto const id = m_store.submit("Léa", "10.0.0.1", "bytes", wednesday).id;
    {
        // Opened while m_store is still open on the same file; the scope closes it before the
        // schema is changed below.
        Store reopened(path);
        EXPECT_EQ(reopened.run(id)->name, "Léa");
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Changes the version behind the store's back, to one this board cannot know.
    ASSERT_EQ(sqlite3_exec(db, "UPDATE schema_version SET version = 99", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    try {
        // The constructor itself must throw, so that no store is ever usable on a schema it does
        // not understand.
        Store newer(path);
        ADD_FAILURE() << "a newer schema was opened";
    } catch (std::runtime_error const& error) {
        EXPECT_EQ(std::string(error.what()),
                  "the database " + path.string() + " has schema version 99, newer than this board's 1");
    }
}

} // namespace
} // namespace vorlix::board
