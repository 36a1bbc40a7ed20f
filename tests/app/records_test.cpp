#include "app/records.h"

#include "support/error_stream.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

namespace vorlix {
namespace {

namespace fs = std::filesystem;
using testing::ErrorStream;
using testing::TemporaryFolder;
using testing::write_text;

// Plays one game of the run through the records: it starts, a frame, the loss, the frame
// that keeps it.
void play(Records& records, KeptReplays& replays, int score) {
    records.game_started();
    replays.frame(16, {});
    records.game_lost({score, 1});
    replays.frame(16, {});
}

// A table set aside, in this run or an earlier one, still names its games: none of them
// goes, however many games come after, even those only a bad line names.
TEST(RecordsTest, the_replays_a_set_aside_table_names_survive_many_games) {
    struct Case {
        char const* name;
        // Where the broken table lies when the run starts.
        char const* file;
    };
    Case const cases[] = {
        {"set aside in this run", "best_scores.txt"},
        {"set aside by an earlier run", "best_scores.txt.broken-20250101-000000"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder const data;
        fs::create_directories(data / "replays");
        std::vector<std::string> old;
        std::string table = "vorlix best scores 2\n";
        for (int i = 1; i <= 9; ++i) {
            old.push_back("2020010" + std::to_string(i) + "-000000-1-1.replay");
            write_text(data / "replays" / old.back(), "vorlix-replay 3\n");
            // The last one on a line with a bad wave.
            table += std::to_string(i * 10) + (i < 9 ? " 1 " : " x ") + "2020-01-01 " + old.back() + "\n";
        }
        write_text(data / c.file, table);
        ErrorStream err;
        BestScores scores(data.path(), err.file());
        {
            KeptReplays replays(data.path(), 3, err.file());
            Records records(scores, &replays);
            // Games that score push the old rows out of the table; the others score nothing.
            for (int game = 0; game < 30; ++game)
                play(records, replays, game % 3 == 0 ? 0 : 1000 + game);
        }
        auto const kept = KeptReplays::kept_games(data / "replays");
        for (auto const& name : old)
            EXPECT_TRUE(fs::exists(data / "replays" / name)) << name;
        EXPECT_EQ(kept.size(), KeptReplays::last_kept + old.size()) << "the others went";
        EXPECT_EQ(scores.table().front().score, 1029);
    }
}

// Whether the game was kept reaches the game-over screen: a folder that cannot be written,
// or a file a later game wrote, keeps it for the run alone.
TEST(RecordsTest, a_game_the_files_could_not_keep_is_told_so) {
    struct Case {
        char const* name;
        std::function<fs::path(TemporaryFolder const&)> place;
        bool kept;
    };
    Case const cases[] = {
        {"a folder that can be written", [](TemporaryFolder const& root) { return root.path(); }, true},
        {"a folder under a file",
         [](TemporaryFolder const& root) { return root.file_in_the_way() / "vorlix"; }, false},
        {"a later game's file",
         [](TemporaryFolder const& root) {
             write_text(root / "best_scores.txt", "vorlix best scores 3\n");
             return root.path();
         },
         false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder const root;
        ErrorStream err;
        BestScores scores(c.place(root), err.file());
        Records records(scores);
        EXPECT_FALSE(records.last_game().kept);
        records.game_lost({120, 3});
        EXPECT_TRUE(records.last_game().new_best);
        EXPECT_EQ(records.last_game().index, std::optional<std::size_t>(0));
        EXPECT_EQ(records.last_game().kept, c.kept);
        EXPECT_EQ(err.text().empty(), c.kept);
        // A game the table does not take is no news either way.
        records.game_lost({0, 1});
        EXPECT_FALSE(records.last_game().kept);
        EXPECT_EQ(records.last_game().index, std::nullopt);
    }
}

} // namespace
} // namespace vorlix
