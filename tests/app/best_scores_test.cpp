/*
 * Checks the best-scores table in three places at once: the rows in memory, the exact text of
 * best_scores.txt in a temporary folder, and the lines told to an error stream. A second
 * BestScores on the same folder plays the next run or another game writing meanwhile. The parsing
 * tests need no folder and walk through lists of texts with the problem and rows expected of each.
 * Where a test needs a signal, a process limit, a hook before the file is replaced or several
 * writers, that part runs in child processes, so the test's own process is untouched.
 */
#include "app/best_scores.h"

#include "engine/storage/whole_file.h"
#include "support/child_process.h"
#include "support/error_stream.h"
#include "support/scoped_env.h"
#include "support/temporary_folder.h"

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <set>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

namespace vorlix {
namespace {

namespace fs = std::filesystem;
using testing::ErrorStream;
using testing::read_text;
using testing::TemporaryFolder;
using testing::write_text;

using Lines = std::vector<std::string>;

// Keeps the table's order and its duplicates, so a comparison with the result checks the ranking
// as well as the content.
std::vector<int> scores(std::vector<ScoreRecord> const& table) {
    std::vector<int> found;
    for (auto const& record : table)
        found.push_back(record.score);
    return found;
}

TEST(BestScoresTest, the_table_is_written_as_text_and_read_back_by_the_next_run) {
    TemporaryFolder const root;
    fs::path const folder = root / "data/vorlix";
    ErrorStream err;
    {
        BestScores best(folder, err.file());
        EXPECT_EQ(best.table(), std::vector<ScoreRecord>{});
        EXPECT_EQ(best.best(), std::nullopt);
        // Opening an empty place must leave no trace on disk; the folder, here two levels deep,
        // appears with the first game kept.
        EXPECT_FALSE(fs::exists(folder));
        best.add({380, 3, "2026-11-02"});
        best.add({4210, 9, "2026-12-15"});
        best.add({4210, 8, "2026-12-20"});
    }
    // The rows stand in rank order, not in the order played: 380 was added first and comes last.
    // The dash in the fourth field marks a game without a replay.
    EXPECT_EQ(read_text(folder / "best_scores.txt"), "vorlix best scores 2\n"
                                                     "4210 9 2026-12-15 -\n"
                                                     "4210 8 2026-12-20 -\n"
                                                     "380 3 2026-11-02 -\n");
    BestScores const next(folder, err.file());
    // A dash read back has to equal a record made without a replay, or this comparison would fail
    // for all three rows.
    EXPECT_EQ(next.table(), (std::vector<ScoreRecord>{
                                {4210, 9, "2026-12-15"}, {4210, 8, "2026-12-20"}, {380, 3, "2026-11-02"}}));
    EXPECT_EQ(next.best(), (ScoreRecord{4210, 9, "2026-12-15"}));
    EXPECT_EQ(err.text(), "");
}

TEST(BestScoresTest, games_are_ranked_best_first_the_older_ahead_and_only_ten_kept) {
    TemporaryFolder const root;
    ErrorStream err;
    BestScores best(root.path(), err.file());
    // What one add must give: whether the score beats the old best, the zero-based place it took
    // (empty when it was not kept), and the whole table afterwards.
    struct Case {
        int score;
        bool new_best;
        std::optional<std::size_t> index;
        std::vector<int> table;
    };
    // The cases build on one another, so their order matters. An equal score is no new best and
    // goes behind its equals: the second 50 lands at index 1. The third 5 fills the tenth place,
    // so a fourth finds no room, while 6 goes in at index 7 and pushes the last 5 out. Scores of 0
    // and -3 are not kept even where there is room or a lower rank to take.
    Case const cases[] = {
        {0, false, std::nullopt, {}},
        {50, true, 0, {50}},
        {50, false, 1, {50, 50}},
        {10, false, 2, {50, 50, 10}},
        {51, true, 0, {51, 50, 50, 10}},
        {30, false, 3, {51, 50, 50, 30, 10}},
        {20, false, 4, {51, 50, 50, 30, 20, 10}},
        {20, false, 5, {51, 50, 50, 30, 20, 20, 10}},
        {5, false, 7, {51, 50, 50, 30, 20, 20, 10, 5}},
        {5, false, 8, {51, 50, 50, 30, 20, 20, 10, 5, 5}},
        {5, false, 9, {51, 50, 50, 30, 20, 20, 10, 5, 5, 5}},
        {5, false, std::nullopt, {51, 50, 50, 30, 20, 20, 10, 5, 5, 5}},
        {6, false, 7, {51, 50, 50, 30, 20, 20, 10, 6, 5, 5}},
        {-3, false, std::nullopt, {51, 50, 50, 30, 20, 20, 10, 6, 5, 5}},
        {900, true, 0, {900, 51, 50, 50, 30, 20, 20, 10, 6, 5}},
    };
    int wave = 0;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.score);
        // The wave is a running number that tells equal scores apart. The refused 0 takes wave 1,
        // so the two fifties carry 2 and 3, which the checks after the loop rely on.
        ++wave;
        BestScores::Added const added = best.add({c.score, wave, "2026-12-15"});
        EXPECT_EQ(added.new_best, c.new_best);
        EXPECT_EQ(added.index, c.index);
        EXPECT_EQ(scores(best.table()), c.table);
        // A fresh object has only the file to go by, so this shows after each case that the disk
        // holds the same table as the memory.
        EXPECT_EQ(scores(BestScores(root.path(), err.file()).table()), c.table);
        if (added.index) {
            // The score alone could not show that the index points at the new row, since its
            // neighbours may be equal; the wave can.
            EXPECT_EQ(best.table()[*added.index].wave, wave);
        }
    }
    // Among the equal fifties the first played stays first.
    EXPECT_EQ(best.table()[2].wave, 2);
    EXPECT_EQ(best.table()[3].wave, 3);
    EXPECT_EQ(err.text(), "");
}

TEST(BestScoresTest, a_game_with_no_score_writes_nothing) {
    TemporaryFolder const root;
    ErrorStream err;
    // The folder does not exist yet, so its absence at the end shows that neither opening the
    // table nor adding a 0 created anything.
    BestScores best(root / "vorlix", err.file());
    EXPECT_EQ(best.add({0, 1, "2026-12-15"}).index, std::nullopt);
    EXPECT_FALSE(fs::exists(root / "vorlix"));
}

TEST(BestScoresTest, a_game_without_a_date_is_dated_today) {
    testing::ScopedTimeZone const utc("UTC0");
    // This moment is 13:05:01 in UTC. In a zone eleven hours ahead it would already be the 16th,
    // so the zone has to be pinned before the check.
    EXPECT_EQ(local_date(1797339901), "2026-12-15");
    TemporaryFolder const root;
    ErrorStream err;
    BestScores best(root.path(), err.file());
    // The clock is read on both sides of the add because midnight may pass in between; the date of
    // either reading is then right.
    std::time_t const before = std::time(nullptr);
    best.add({12, 1, ""});
    std::time_t const after = std::time(nullptr);
    ASSERT_EQ(best.table().size(), 1u);
    EXPECT_TRUE(best.table()[0].date == local_date(before) || best.table()[0].date == local_date(after));
}

TEST(BestScoresTest, texts_that_are_not_tables_are_told_by_line) {
    // The expected problem names the first bad line only, counted from 1 with the header included,
    // and adds how many more there are. The table holds what must be read in spite of it.
    struct Case {
        char const* name;
        std::string text;
        std::string problem;
        std::vector<int> table;
    };
    // Quoted lines are made fit to print: bytes such as 0x89 or a carriage return appear as
    // question marks, and sixty sevens are cut to forty and three dots. The header decides the
    // row's form: three fields under version 1, four under version 2, where a replay must be a
    // bare file name or a dash. Rows out of order or beyond ten are no problem; they are sorted
    // and cut silently.
    Case const cases[] = {
        {"a table", "vorlix best scores 1\n5 1 2026-01-31\n", "", {5}},
        {"no final line break", "vorlix best scores 1\n5 1 2026-01-31", "", {5}},
        {"no records", "vorlix best scores 1\n", "", {}},
        {"out of order, as by hand", "vorlix best scores 1\n5 1 2026-01-01\n9 2 2026-01-02\n", "", {9, 5}},
        {"more than ten",
         "vorlix best scores 1\n" +
             [] {
                 // Twelve rows from the lowest score up: cutting before sorting would keep 1 to
                 // 10, while the expected table is 12 down to 3.
                 std::string lines;
                 for (int score = 1; score <= 12; ++score)
                     lines += std::to_string(score) + " 1 2026-01-01\n";
                 return lines;
             }(),
         "",
         {12, 11, 10, 9, 8, 7, 6, 5, 4, 3}},
        {"empty", "", "the file is empty", {}},
        {"another file",
         "\x89PNG\r\n\x1a\n",
         "line 1: \"?PNG?\" is not \"vorlix best scores 2\" (and 1 more line)",
         {}},
        {"version 0",
         "vorlix best scores 0\n",
         "line 1: \"vorlix best scores 0\" is not \"vorlix best scores 2\"",
         {}},
        {"a word for a score",
         "vorlix best scores 1\nmany 1 2026-01-01\n",
         "line 2: \"many 1 2026-01-01\" is not SCORE WAVE DATE",
         {}},
        {"a zero score",
         "vorlix best scores 1\n0 1 2026-01-01\n",
         "line 2: \"0 1 2026-01-01\" is not SCORE WAVE DATE",
         {}},
        {"a score too large",
         "vorlix best scores 1\n99999999999 1 2026-01-01\n",
         "line 2: \"99999999999 1 2026-01-01\" is not SCORE WAVE DATE",
         {}},
        {"no wave",
         "vorlix best scores 1\n5 2026-01-01\n",
         "line 2: \"5 2026-01-01\" is not SCORE WAVE DATE",
         {}},
        {"a month 13",
         "vorlix best scores 1\n5 1 2026-13-01\n",
         "line 2: \"5 1 2026-13-01\" is not SCORE WAVE DATE",
         {}},
        {"a fourth field",
         "vorlix best scores 1\n5 1 2026-01-01 x\n",
         "line 2: \"5 1 2026-01-01 x\" is not SCORE WAVE DATE",
         {}},
        {"a blank line",
         "vorlix best scores 1\n5 1 2026-01-01\n\n6 1 2026-01-01\n",
         "line 3: \"\" is not SCORE WAVE DATE",
         {6, 5}},
        {"cut in a line",
         "vorlix best scores 1\n5 1 2026-0",
         "line 2: \"5 1 2026-0\" is not SCORE WAVE DATE",
         {}},
        {"a long line",
         "vorlix best scores 1\n" + std::string(60, '7'),
         "line 2: \"" + std::string(40, '7') + "...\" is not SCORE WAVE DATE",
         {}},
        {"version 2", "vorlix best scores 2\n5 1 2026-01-31 a-1.replay\n6 1 2026-01-31 -\n", "", {6, 5}},
        {"version 2 without the replay",
         "vorlix best scores 2\n5 1 2026-01-31\n",
         "line 2: \"5 1 2026-01-31\" is not SCORE WAVE DATE REPLAY",
         {}},
        {"a replay outside the replays",
         "vorlix best scores 2\n5 1 2026-01-31 ../settings.ini\n",
         "line 2: \"5 1 2026-01-31 ../settings.ini\" is not SCORE WAVE DATE REPLAY",
         {}},
        {"a replay in a folder",
         "vorlix best scores 2\n5 1 2026-01-31 a/b.replay\n",
         "line 2: \"5 1 2026-01-31 a/b.replay\" is not SCORE WAVE DATE REPLAY",
         {}},
        {"a fifth field",
         "vorlix best scores 2\n5 1 2026-01-31 - x\n",
         "line 2: \"5 1 2026-01-31 - x\" is not SCORE WAVE DATE REPLAY",
         {}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        BestScores::Parsed const parsed = BestScores::parse(c.text);
        EXPECT_EQ(parsed.problem, c.problem);
        EXPECT_EQ(scores(parsed.table), c.table);
        // Version 0 is among these cases: an unknown lower number is a bad header, not the mark of
        // a later game.
        EXPECT_EQ(parsed.later_version, std::nullopt);
    }
    // A higher version is reported in a field of its own, so that a caller can tell a file to
    // leave alone from a broken one.
    EXPECT_EQ(BestScores::parse("vorlix best scores 3\nwhatever\n").later_version, 3);
    EXPECT_EQ(BestScores::parse("vorlix best scores 2\n5 1 2026-01-31 a-1.replay\n").table.at(0).replay,
              "a-1.replay");
}

// A bad line costs itself alone: every good row around it is read, wherever it lies.
TEST(BestScoresTest, a_bad_line_costs_only_itself) {
    // The three good rows are already in rank order, so the expected scores read 900, 500, 40
    // wherever the bad line is put. The middle one has no replay, which covers both forms of the
    // last field.
    std::string const a = "900 9 2026-01-01 20260101-100000-7-1.replay\n";
    std::string const b = "500 5 2026-01-02 -\n";
    std::string const c = "40 2 2026-01-03 20260103-100000-7-2.replay\n";
    std::string const head = "vorlix best scores 2\n";
    struct Case {
        char const* name;
        std::string text;
        std::string problem;
        std::vector<int> table;
    };
    Case const cases[] = {
        {"garbage before the header",
         "\x7f\x01junk\n" + head + a + b + c,
         "line 1: \"??junk\" is not \"vorlix best scores 2\"",
         {900, 500, 40}},
        {"garbage in the header's place",
         "vorlix best sc0res 2\n" + a + b + c,
         "line 1: \"vorlix best sc0res 2\" is not \"vorlix best scores 2\"",
         {900, 500, 40}},
        {"no header, the first line a row",
         a + b + c,
         "line 1: \"900 9 2026-01-01 20260101-100000-7-1.rep...\" is not \"vorlix best scores 2\"",
         {900, 500, 40}},
        {"no header, rows of the first version",
         "500 5 2026-01-02\n40 2 2026-01-03\n",
         "line 1: \"500 5 2026-01-02\" is not \"vorlix best scores 2\"",
         {500, 40}},
        {"garbage in the middle",
         head + a + "%%%%\n" + b + c,
         "line 3: \"%%%%\" is not SCORE WAVE DATE REPLAY",
         {900, 500, 40}},
        {"garbage at the end",
         head + a + b + c + "<<<<<<< HEAD\n",
         "line 5: \"<<<<<<< HEAD\" is not SCORE WAVE DATE REPLAY",
         {900, 500, 40}},
        {"a cut last line",
         head + a + b + c + "77 3 2026-0",
         "line 5: \"77 3 2026-0\" is not SCORE WAVE DATE REPLAY",
         {900, 500, 40}},
        {"a huge number",
         head + a + "99999999999999999999 3 2026-01-04 -\n" + b + c,
         "line 3: \"99999999999999999999 3 2026-01-04 -\" is not SCORE WAVE DATE REPLAY",
         {900, 500, 40}},
        {"a second header",
         head + a + head + b + c,
         "line 3: \"vorlix best scores 2\" is not SCORE WAVE DATE REPLAY",
         {900, 500, 40}},
        {"several bad lines",
         head + "x\n" + a + "y\n" + b + "z\n" + c,
         "line 2: \"x\" is not SCORE WAVE DATE REPLAY (and 2 more lines)",
         {900, 500, 40}},
        {"nothing good",
         head + "x\ny\n",
         "line 2: \"x\" is not SCORE WAVE DATE REPLAY (and 1 more line)",
         {}},
        // Duplicates are good rows: read as they are.
        {"duplicate rows", head + a + a + b + b, "", {900, 900, 500, 500}},
        {"carriage returns",
         head + "500 5 2026-01-02 -\r\n" + c,
         "line 2: \"500 5 2026-01-02 -?\" is not SCORE WAVE DATE REPLAY",
         {40}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        BestScores::Parsed const parsed = BestScores::parse(c.text);
        EXPECT_EQ(parsed.problem, c.problem);
        EXPECT_EQ(scores(parsed.table), c.table);
        EXPECT_EQ(parsed.later_version, std::nullopt);
        // The rows keep their replays.
        for (auto const& row : parsed.table) {
            // Only the 900 row is looked up, as its replay name shows that the fourth field came
            // through; the duplicate case passes here twice.
            if (row.score == 900) {
                EXPECT_EQ(row.replay, "20260101-100000-7-1.replay");
            }
        }
    }
    // A later game's file stays its own, whatever lies before its header.
    EXPECT_EQ(BestScores::parse("junk\nvorlix best scores 3\n" + a).later_version, 3);
    // The row after the later header is well formed, yet it must not be read: its meaning belongs
    // to a version this code does not know.
    EXPECT_EQ(BestScores::parse("junk\nvorlix best scores 3\n" + a).table, std::vector<ScoreRecord>{});
}

// A file of the first version is read as it is, its games without replays, and written as
// the new version at the next game kept, every row still there.
TEST(BestScoresTest, a_first_version_file_is_read_and_upgraded_at_the_next_game) {
    TemporaryFolder const root;
    fs::path const path = root / "best_scores.txt";
    std::string const old = "vorlix best scores 1\n900 8 2026-10-01\n40 2 2026-10-02\n";
    write_text(path, old);
    ErrorStream err;
    BestScores best(root.path(), err.file());
    EXPECT_EQ(best.table(), (std::vector<ScoreRecord>{{900, 8, "2026-10-01"}, {40, 2, "2026-10-02"}}));
    EXPECT_EQ(read_text(path), old) << "reading writes nothing";
    // A replay name does not make a game at 0 worth keeping, so the old file must not be upgraded
    // by it either.
    best.add({0, 1, "2026-12-15", "z.replay"});
    EXPECT_EQ(read_text(path), old) << "a game at 0 writes nothing";
    best.add({500, 6, "2026-12-15", "20261215-130501-77-1.replay"});
    // The new row goes between the two old ones, and those gain a dash as their fourth field, as
    // version 2 requires.
    EXPECT_EQ(read_text(path), "vorlix best scores 2\n"
                               "900 8 2026-10-01 -\n"
                               "500 6 2026-12-15 20261215-130501-77-1.replay\n"
                               "40 2 2026-10-02 -\n");
    EXPECT_EQ(BestScores(root.path(), err.file()).table().at(1).replay, "20261215-130501-77-1.replay");
    EXPECT_EQ(err.text(), "");
}

// The clean-up of replays is given the table as written, under the lock; never when the
// file is another version's, whose rows this run cannot see.
TEST(BestScoresTest, the_table_is_handed_over_under_the_lock_unless_the_file_is_left_alone) {
    TemporaryFolder const root;
    fs::path const path = root / "best_scores.txt";
    write_text(path, "vorlix best scores 2\n900 8 2026-10-01 a.replay\n");
    ErrorStream err;
    {
        // This object is opened before the other game's add, so the 700 row can reach its table
        // only if add reads the file again.
        BestScores best(root.path(), err.file());
        // Another game writes meanwhile; its row is in what is handed over.
        BestScores(root.path(), err.file()).add({700, 7, "2026-10-03", "b.replay"});
        std::vector<std::string> handed;
        bool locked_meanwhile = false;
        best.add({800, 8, "2026-10-04", "c.replay"}, [&](std::vector<ScoreRecord> const& table) {
            for (auto const& row : table)
                handed.push_back(row.replay);
            // The child asks for the lock while the callback is still running. LOCK_NB makes flock
            // fail at once when the lock is taken; a waiting call would hang, because this process
            // holds the lock until the child has ended.
            testing::ChildEnd const other = testing::run_in_child([&] {
                int const descriptor = ::open((root / "best_scores.txt.lock").c_str(), O_RDWR | O_CLOEXEC);
                bool const free = descriptor >= 0 && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
                return std::string(free ? "free" : "held");
            });
            locked_meanwhile = other.output == "held";
        });
        // The names come in rank order, 900, 800, 700, and the list holds the other game's
        // b.replay beside the row being added.
        EXPECT_EQ(handed, (std::vector<std::string>{"a.replay", "c.replay", "b.replay"}));
        EXPECT_TRUE(locked_meanwhile);
    }
    write_text(path, "vorlix best scores 3\nwhatever\n");
    BestScores later(root.path(), err.file());
    bool called = false;
    later.add({800, 8, "2026-10-04", "d.replay"}, [&](auto const&) { called = true; });
    EXPECT_FALSE(called);
}

// The one line a broken file gives, with the stamp of the name it was set aside under.
std::regex set_aside_line(fs::path const& path, std::string const& problem,
                          std::string const& then = "starting afresh") {
    // Puts a backslash before each character that has a meaning in a pattern, so best_scores.txt
    // becomes best_scores\.txt and its dot matches a dot only. The closing text passed as then is
    // not treated this way and is read as a pattern, so it must hold plain words.
    auto const escaped = [](std::string const& text) {
        return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
    };
    // The stamp is eight digits, a dash and six digits, as in .broken-20261215-130501. The
    // optional number after it allows for a second file set aside under the same stamp.
    return std::regex("vorlix: " + escaped(path.string()) + " is not a best-scores file \\(" +
                      escaped(problem) + "\\); kept aside as " + escaped(path.string()) +
                      "\\.broken-[0-9]{8}-[0-9]{6}(-[0-9]+)?; " + then);
}

TEST(BestScoresTest, a_broken_file_is_kept_aside_with_one_line_and_never_written_over) {
    TemporaryFolder const root;
    fs::path const path = root / "best_scores.txt";
    std::string const broken[] = {"vorlix best scores 1\n12 3 yesterday\n", "\x89PNG\r\n"};
    for (auto const& text : broken) {
        // In the second round this replaces the good table that the first round left, so each
        // round starts from a broken file.
        write_text(path, text);
        ErrorStream err;
        BestScores best(root.path(), err.file());
        EXPECT_EQ(best.table(), std::vector<ScoreRecord>{});
        Lines const lines = err.lines();
        // Stops the test here if no line came, since the next check reads lines[0].
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(std::regex_match(lines[0], set_aside_line(path, BestScores::parse(text).problem)))
            << lines[0];
        // The shell tells the player where it went.
        ASSERT_TRUE(best.set_aside_as());
        EXPECT_TRUE(fs::exists(*best.set_aside_as()));
        EXPECT_TRUE(lines[0].find(best.set_aside_as()->string()) != std::string::npos) << lines[0];
        best.add({7, 1, "2026-12-15"});
        // Saving after the file was set aside must go quietly: the count stays at the one line
        // told on opening.
        EXPECT_EQ(err.lines().size(), 1u);
        EXPECT_EQ(read_text(path), "vorlix best scores 2\n7 1 2026-12-15 -\n");
    }
    // Both broken files are beside the new one, each with its own text.
    Lines names = root.names();
    // The indexes below count on sorted names: best_scores.txt itself, then the two with .broken,
    // then .lock.
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], "best_scores.txt");
    EXPECT_TRUE(names[1].starts_with("best_scores.txt.broken-")) << names[1];
    EXPECT_TRUE(names[2].starts_with("best_scores.txt.broken-")) << names[2];
    EXPECT_EQ(names[3], "best_scores.txt.lock");
    // A set, because the order of the two names depends on their stamps and not on which text was
    // written first.
    std::set<std::string> const kept{read_text(root / names[1]), read_text(root / names[2])};
    EXPECT_EQ(kept, (std::set<std::string>{broken[0], broken[1]}));
}

// Eight good rows and one bad line: the file goes aside whole, told once, and the eight
// are written in its place, so that the next run and the next games still have them.
TEST(BestScoresTest, the_good_rows_of_a_broken_file_are_kept_and_written_anew) {
    TemporaryFolder const root;
    fs::path const path = root / "best_scores.txt";
    std::string rows;
    for (int i = 1; i <= 8; ++i)
        rows += std::to_string(i * 100) + " " + std::to_string(i) + " 2026-01-0" + std::to_string(i) +
                " 20260101-10000" + std::to_string(i) + "-7-1.replay\n";
    // The ninth row has a letter for its wave. The good rows are written from 100 up to 800, so
    // the table read from them is the reverse of the file's order.
    std::string const broken =
        "vorlix best scores 2\n" + rows + "12 x 2026-01-09 20260109-100000-7-1.replay\n";
    write_text(path, broken);
    ErrorStream err;
    BestScores best(root.path(), err.file());
    std::vector<int> const eight{800, 700, 600, 500, 400, 300, 200, 100};
    ASSERT_EQ(scores(best.table()), eight);
    // The last row is the lowest score, 100, made with i equal to 1; its replay name shows that
    // the fields stayed with their row through the sorting.
    EXPECT_EQ(best.table().back().replay, "20260101-100001-7-1.replay");
    Lines const lines = err.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(
        lines[0], set_aside_line(path, BestScores::parse(broken).problem, "keeping the games it could read")))
        << lines[0];
    ASSERT_TRUE(best.set_aside_as());
    EXPECT_EQ(read_text(*best.set_aside_as()), broken) << "nothing lost";
    // No game has been added yet, so the text found here was written while the table was being
    // opened.
    EXPECT_EQ(read_text(path), BestScores::to_text(best.table()));
    EXPECT_EQ(scores(BestScores(root.path(), err.file()).table()), eight) << "the next run has them";

    // 650 goes behind 800 and 700, so its index is 2. The table has nine rows then, and none is
    // pushed out.
    EXPECT_EQ(best.add({650, 6, "2026-12-15"}).index, std::optional<std::size_t>(2));
    EXPECT_EQ(scores(BestScores(root.path(), err.file()).table()),
              (std::vector<int>{800, 700, 650, 600, 500, 400, 300, 200, 100}));
    EXPECT_EQ(err.lines().size(), 1u) << "told once";
    EXPECT_EQ(best.named_aside().count("20260109-100000-7-1.replay"), 1u) << "the bad line's replay too";
}

// Where the good rows cannot be written in the broken file's place (here a file size limit
// below their text), the run keeps them and the next save writes them.
TEST(BestScoresTest, good_rows_that_cannot_be_written_at_once_are_written_by_the_next_game) {
    TemporaryFolder const root;
    fs::path const path = root / "best_scores.txt";
    write_text(path, "vorlix best scores 2\n300 3 2026-01-01 -\nwhat\n");
    // Limits and signal handling belong to a whole process, so they are changed in a child and end
    // with it.
    testing::ChildEnd const end = testing::run_in_child([&] {
        // A write beyond the size limit raises SIGXFSZ, which ends a process by default. Once it
        // is ignored, the write fails with an error that the code can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // Ten bytes are fewer than the header line alone, so no table fits. Only the soft limit is
        // lowered; with the hard one left unlimited, the child may raise it again below.
        rlimit const small{10, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &small);
        ErrorStream err;
        BestScores best(root.path(), err.file());
        // Taken before the limit is lifted: the good row is in memory, while the old file has been
        // moved away and nothing stands in its place.
        std::string const seen = std::to_string(best.table().size()) + " row, the file " +
                                 (fs::exists(path) ? "present" : "missing") + "\n";
        rlimit const any{RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &any);
        best.add({100, 1, "2026-12-15"});
        return seen + std::to_string(err.lines().size()) + " lines";
    });
    EXPECT_EQ(end.output, "1 row, the file missing\n2 lines") << "set aside, and the write refused";
    // The add after the limit is lifted writes the whole table, so the 300 row kept in memory
    // reaches the disk with the new 100.
    EXPECT_EQ(read_text(path), "vorlix best scores 2\n300 3 2026-01-01 -\n100 1 2026-12-15 -\n");
}

TEST(BestScoresTest, a_file_of_a_later_game_or_one_that_cannot_be_read_is_left_alone) {
    TemporaryFolder const root;
    fs::path const path = root / "best_scores.txt";
    struct Case {
        char const* name;
        std::function<void()> make;
        std::string line;
    };
    Case const cases[] = {
        {"a later version", [&] { write_text(path, "vorlix best scores 3\n{\"new\": 1}\n"); },
         path.string() +
             " is from a later Vorlix (best scores 3); leaving it as it is and keeping best scores for "
             "this run only"},
        {"a folder in its place", [&] { fs::create_directory(path); },
         "cannot read best scores from " + path.string() +
             ": Is a directory; leaving it as it is and keeping best scores for this run only"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path, which may hold a file or a folder from the case before;
        // remove_all takes either, and a missing path is no error.
        fs::remove_all(path);
        c.make();
        Lines before = root.names();
        // The lock file is left out of both listings, since making one beside the table is
        // allowed; everything else must stay as it was.
        std::erase(before, "best_scores.txt.lock");
        ErrorStream err;
        BestScores best(root.path(), err.file());
        best.add({40, 2, "2026-12-15"});
        best.add({50, 2, "2026-12-15"});
        EXPECT_EQ(scores(best.table()), (std::vector<int>{50, 40}));
        // Two games were added, yet one line is expected: the reason is told once and not again at
        // each save.
        EXPECT_EQ(err.lines(), Lines{"vorlix: " + c.line});
        EXPECT_FALSE(best.set_aside_as()) << "nothing was moved";
        Lines after = root.names();
        std::erase(after, "best_scores.txt.lock");
        EXPECT_EQ(after, before);
    }
}

TEST(BestScoresTest, a_game_killed_while_saving_leaves_the_table_whole_and_the_lock_free) {
    TemporaryFolder const root;
    ErrorStream err;
    BestScores best(root.path(), err.file());
    best.add({300, 4, "2026-12-14"});
    std::string const before = read_text(root / "best_scores.txt");

    testing::ChildEnd const end = testing::run_in_child([&] {
        // SIGKILL cannot be caught, so no destructor or handler gets to tidy up. It strikes just
        // before the new file would take the old one's place, the moment when a careless save
        // would lose the table.
        storage::set_before_replace_hook_for_testing([] { std::raise(SIGKILL); });
        BestScores(root.path(), stderr).add({900, 9, "2026-12-15"});
        return std::string("not killed");
    });
    // If the hook were not reached, the child would return its text instead, and the failure
    // message would show it.
    EXPECT_EQ(end.signal, SIGKILL) << end.output;
    EXPECT_EQ(read_text(root / "best_scores.txt"), before);
    EXPECT_EQ(scores(BestScores(root.path(), err.file()).table()), std::vector<int>{300});

    // Adding again needs the lock the killed child held; the system frees a flock lock when the
    // process holding it ends.
    best.add({100, 2, "2026-12-15"});
    EXPECT_EQ(scores(BestScores(root.path(), err.file()).table()), (std::vector<int>{300, 100}));
    EXPECT_EQ(err.text(), "");
}

TEST(BestScoresTest, games_ending_at_once_in_several_processes_keep_every_record) {
    TemporaryFolder const root;
    // Four games with two records each make eight, below the table's ten, so no record may be
    // missing for want of room.
    constexpr int games = 4;
    std::vector<std::unique_ptr<testing::ChildProcess>> children;
    for (int game = 0; game < games; ++game)
        children.push_back(std::make_unique<testing::ChildProcess>(
            [&, game] {
                // Each writer lingers before its rename, so that without the lock the
                // others would read the table before it lands and write over it.
                storage::set_before_replace_hook_for_testing([] { ::usleep(20'000); });
                ErrorStream err;
                BestScores best(root.path(), err.file());
                best.add({100 + game, 1, "2026-12-15"});
                best.add({200 + game, 2, "2026-12-15"});
                return err.text();
            },
            true));
    // The children are all released before the first is waited for, so that their saves overlap.
    // Releasing and waiting in one loop would run them one after another.
    for (auto& child : children)
        child->release();
    for (auto& child : children) {
        testing::ChildEnd const end = child->wait();
        EXPECT_EQ(end.status, 0);
        EXPECT_EQ(end.output, "");
    }
    // Each game adds 100 and 200 plus its own number, so the eight scores differ and a lost one
    // can be traced to its writer.
    EXPECT_EQ(scores(BestScores(root.path(), stderr).table()),
              (std::vector<int>{203, 202, 201, 200, 103, 102, 101, 100}));
}

// What a game that cannot save sees: its lines, its table, and the file left on disk.
std::string describe(BestScores const& best, ErrorStream const& err) {
    // All three parts go into one string, so a single comparison covers them and the order is
    // fixed: lines, table, file.
    std::string text = err.text() + "table:";
    for (int const score : scores(best.table()))
        text += " " + std::to_string(score);
    return text + "\nfile:\n" + read_text(best.path());
}

TEST(BestScoresTest, a_place_that_cannot_be_written_gives_one_line_and_the_run_keeps_its_games) {
    TemporaryFolder const root;
    std::string const saved = "vorlix best scores 2\n500 5 2026-12-01 -\n";
    // The first function saves a table while writing still works, the second plays two games under
    // the fault and describes the result, and the third compares that with what the fault should
    // give. The memory must show 600, 500 and 20, the file only the old 500, and the two failed
    // saves one line between them.
    testing::for_each_write_fault(
        root.path(), 40,
        [](fs::path const& folder) {
            BestScores(folder, stderr).add({500, 5, "2026-12-01"});
        },
        [](fs::path const& folder) {
            ErrorStream err;
            BestScores best(folder, err.file());
            best.add({600, 6, "2026-12-15"});
            best.add({20, 1, "2026-12-15"});
            return describe(best, err);
        },
        [&](testing::WriteFault const& fault, fs::path const& folder, std::string const& seen) {
            EXPECT_EQ(seen, "vorlix: cannot save best scores to " + (folder / "best_scores.txt").string() +
                                ": " + fault.reason +
                                "; keeping them for this run only\ntable: 600 500 20\nfile:\n" + saved);
        });
}

TEST(BestScoresTest, a_folder_under_a_file_gives_one_line) {
    TemporaryFolder const root;
    // A plain file stands where a parent folder is needed, so creating the vorlix folder below it
    // fails with "Not a directory".
    auto const plain = root.file_in_the_way();
    ErrorStream err;
    BestScores best(plain / "vorlix", err.file());
    // The answer comes from the table in memory, so the first game is a new best even though it
    // could not be saved.
    EXPECT_TRUE(best.add({70, 2, "2026-12-15"}).new_best);
    best.add({80, 2, "2026-12-15"});
    EXPECT_EQ(scores(best.table()), (std::vector<int>{80, 70}));
    EXPECT_EQ(err.lines(), Lines{"vorlix: cannot save best scores to " +
                                 (plain / "vorlix/best_scores.txt").string() + ": cannot create " +
                                 plain.string() + ": Not a directory; keeping them for this run only"});
}

} // namespace
} // namespace vorlix
