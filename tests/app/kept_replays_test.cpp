/*
 * Checks that each game lost in a run is kept as a replay file, using a real temporary folder for
 * each test. The early tests call the recorder by hand in the order it needs: a game's start, its
 * frames, the loss, then the frame of the loss, which completes the file. Others make writing
 * fail, kill a child process in the middle of its work, or let many games pile up, and then look
 * at what is left in the folder. The last one plays a whole session and runs the program's own
 * --verify on every file kept.
 */
#include "app/kept_replays.h"

#include "app/best_scores.h"
#include "app/program.h"
#include "app/session.h"
#include "engine/core/contract.h"
#include "engine/core/log.h"
#include "engine/platform/replay/replay.h"
#include "engine/platform/scripted/scripted_platform.h"
#include "engine/storage/whole_file.h"
#include "engine/systems/ticking.h"
#include "game/listener.h"
#include "game/vorlix.h"
#include "support/asset_root.h"
#include "support/child_process.h"
#include "support/error_stream.h"
#include "support/gameplay.h"
#include "support/temporary_folder.h"

#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace vorlix {
namespace {

namespace fs = std::filesystem;
using testing::ErrorStream;
using testing::read_text;
using testing::TemporaryFolder;
using testing::write_text;

using Names = std::vector<std::string>;

// Plays `frames` frames of a game without rules: a press on the first, so that every frame
// line holds something, and the loss on the last. The name it is kept under.
std::string play_game(KeptReplays& replays, int frames) {
    // Told before the game's first frame, so the start noted is the number of frames already
    // recorded: 3 after three frames on the start screen.
    replays.game_started();
    std::string name;
    for (int i = 0; i < frames; ++i) {
        Event const events[] = {Event::key_press(SDLK_SPACE)};
        // The loss is told before its own frame is recorded. The name comes back at once, but the
        // file is complete only after the frame() call below, so the losing frame is in it.
        if (i == frames - 1)
            name = replays.game_lost();
        replays.frame(16, events);
    }
    // Empty when the run is no longer being recorded; two tests below count on that.
    return name;
}

// A kept file holds the run from its very beginning, not just the one game, because playing it
// back from the seed needs everything that came before. The lines "game" and "end" mark where its
// own game lies.
TEST(KeptReplaysTest, each_lost_game_is_the_runs_frames_so_far_closed_with_its_start) {
    TemporaryFolder const data;
    ErrorStream err;
    fs::path const folder = data / "replays";
    Names names;
    {
        // The inner block ends the run, so the destructor has removed the run's own file before
        // the folder is listed again.
        KeptReplays replays(data.path(), 77, err.file());
        EXPECT_EQ(replays.folder(), folder);
        EXPECT_EQ(TemporaryFolder::names_in(folder), Names{".run-" + std::to_string(::getpid()) + ".replay"});
        // A few frames on the start screen, then two games.
        for (int i = 0; i < 3; ++i)
            replays.frame(20, {});
        names.push_back(play_game(replays, 4));
        names.push_back(play_game(replays, 2));
        // The run now has 3 + 4 + 2 + 1 = 10 frames, yet the second file must end at 9: what comes
        // after a loss is not part of that game.
        replays.frame(20, {});
    }
    for (auto const& name : names)
        EXPECT_TRUE(KeptReplays::is_kept_game(name)) << name;
    // The run's own file went with the run; its games stay, oldest first.
    EXPECT_EQ(TemporaryFolder::names_in(folder), names);
    EXPECT_EQ(KeptReplays::kept_games(folder), names);

    std::string const frame = "f 16 kd 32\n";
    std::string const run = "vorlix-replay 3\nseed 77\nf 20\nf 20\nf 20\n" + frame + frame + frame + frame;
    // Three start-screen frames, then four of play: the game starts at frame 3, counted from zero,
    // and the end is the count of all frames, 7.
    EXPECT_EQ(read_text(folder / names[0]), run + "game 3\nend 7\n");
    // The second game starts where the first ended, at 7, and its two frames bring the end to 9.
    EXPECT_EQ(read_text(folder / names[1]), run + frame + frame + "game 7\nend 9\n");
    Replay const second = Replay::read(folder / names[1]);
    EXPECT_EQ(second.seed, 77u);
    EXPECT_EQ(second.frames.size(), 9u);
    EXPECT_EQ(second.game_start, std::optional<std::uint32_t>(7));
    EXPECT_EQ(err.text(), "");
}

TEST(KeptReplaysTest, names_are_told_from_other_files_and_ordered_by_time_then_number) {
    struct Case {
        char const* name;
        bool kept;
    };
    // A kept name has eight digits, six digits, a number and a game number from 1 up. The refused
    // names each break one part of that, or have another ending or shape.
    Case const cases[] = {
        {"20261215-130501-4821-1.replay", true},
        {"20261215-130501-4821-12.replay", true},
        {"20261215-130501-4821.replay", false},
        {"20261215-130501-4821-0.replay", false},
        {"20261215-1305-4821-1.replay", false},
        {"2026121x-130501-4821-1.replay", false},
        {"20261215-130501-4821-1.txt", false},
        {".run-4821.replay", false},
        {"mine.replay", false},
    };
    for (auto const& c : cases)
        EXPECT_EQ(KeptReplays::is_kept_game(c.name), c.kept) << c.name;

    TemporaryFolder const folder;
    // The files are empty: the listing goes by names alone and does not need a readable replay.
    for (char const* name : {"20261215-130501-9-10.replay", "20261215-130501-9-9.replay",
                             "20261214-235959-100-1.replay", "20261215-130501-10-1.replay", "mine.replay"})
        write_text(folder / name, "");
    // The last two parts are compared as numbers. Sorted as plain text, 10-1 would come before
    // 9-10, and 9-10 before 9-9.
    EXPECT_EQ(KeptReplays::kept_games(folder.path()),
              (Names{"20261214-235959-100-1.replay", "20261215-130501-9-9.replay",
                     "20261215-130501-9-10.replay", "20261215-130501-10-1.replay"}));
}

// The last twenty stay, with every game a row names; files the game did not name are
// never touched.
TEST(KeptReplaysTest, the_last_twenty_games_and_those_a_row_names_are_kept) {
    TemporaryFolder const data;
    ErrorStream err;
    KeptReplays replays(data.path(), 5, err.file());
    write_text(replays.folder() / "mine.replay", "the player's own\n");
    Names played;
    for (int game = 0; game < 25; ++game) {
        replays.game_started();
        replays.frame(16, {});
        played.push_back(replays.game_lost());
        // As the records do, under the lock, before the lost game's file is written.
        replays.clean_up({played.size() > 1 ? played[1] : "", "20200101-000000-1-1.replay"});
        // This frame writes the lost game's file, after the clean-up, so the clean-up has to leave
        // room for a file that is not there yet.
        replays.frame(16, {});
        // Up to the twentieth game there is at most one file a game; from then on at most the last
        // twenty and the one old game a row names, 21.
        EXPECT_LE(KeptReplays::kept_games(replays.folder()).size(), game < 20 ? game + 1u : 21u);
    }
    // Of 25 games, those from index 5 on are the last twenty. The second game is older and stays
    // only for its row, so it comes first.
    Names expected{played[1]};
    expected.insert(expected.end(), played.begin() + 5, played.end());
    EXPECT_EQ(KeptReplays::kept_games(replays.folder()), expected);
    EXPECT_EQ(read_text(replays.folder() / "mine.replay"), "the player's own\n");
    EXPECT_EQ(err.text(), "");
}

// Whatever stops a recording, the game goes on: one line, no exception, and every kept
// game before stays whole.
TEST(KeptReplaysTest, a_place_that_cannot_be_written_gives_one_line_and_leaves_the_kept_games_whole) {
    TemporaryFolder const root;
    testing::for_each_write_fault(
        root.path(), 600,
        [](fs::path const& data) {
            // Each fault starts from a fresh folder with exactly one kept game, made while writing
            // still works.
            fs::remove_all(data / "replays");
            KeptReplays replays(data, 1, stderr);
            play_game(replays, 3);
        },
        [](fs::path const& data) {
            // at(0) throws if no game was kept, so a failed preparation cannot pass for an
            // unchanged file.
            std::string const before =
                read_text(data / "replays" / KeptReplays::kept_games(data / "replays").at(0));
            ErrorStream err;
            std::string names;
            {
                KeptReplays replays(data, 2, err.file());
                // Long enough to pass the file size limit.
                names += play_game(replays, 80) + "|";
                // One frame's line takes 11 bytes, so 80 frames take 880. The second game shows
                // that a stopped recording stays stopped: both names are empty, hence the bare
                // "||" expected below, and no second message comes.
                names += play_game(replays, 80) + "|";
                names += std::string(replays.recording() ? "recording" : "stopped");
            }
            std::string const after =
                read_text(data / "replays" / KeptReplays::kept_games(data / "replays").at(0));
            return err.text() + names + "\n" +
                   std::to_string(KeptReplays::kept_games(data / "replays").size()) + " kept, " +
                   (after == before ? "the first whole" : "the first changed");
        },
        [](testing::WriteFault const& fault, fs::path const& data, std::string const& seen) {
            EXPECT_EQ(seen, "vorlix: cannot record this run's games in " + (data / "replays").string() +
                                ": " + fault.reason +
                                "; playing on without keeping them\n||stopped\n1 kept, the first whole");
        });
}

// A folder under a file: told once, and the run is not recorded.
TEST(KeptReplaysTest, a_folder_under_a_file_gives_one_line) {
    TemporaryFolder const root;
    auto const plain = root.file_in_the_way();
    ErrorStream err;
    KeptReplays replays(plain / "vorlix", 3, err.file());
    // The constructor has already given up, before any frame; the calls that follow must still be
    // harmless.
    EXPECT_FALSE(replays.recording());
    EXPECT_EQ(play_game(replays, 2), "");
    // The message names the folder that was wanted, while the reason names the part of the path
    // that stands in the way.
    EXPECT_EQ(err.lines(), std::vector<std::string>{"vorlix: cannot record this run's games in " +
                                                    (plain / "vorlix/replays").string() + ": cannot create " +
                                                    plain.string() +
                                                    ": Not a directory; playing on without keeping them"});
}

// A run killed mid-game, or while a game's file was being put in place, leaves the games
// kept before whole; the next run removes what it left once its process is gone.
TEST(KeptReplaysTest, a_run_killed_mid_game_or_mid_write_leaves_the_kept_games_whole) {
    TemporaryFolder const data;
    fs::path const folder = data / "replays";
    std::string first;
    {
        KeptReplays replays(data.path(), 1, stderr);
        first = play_game(replays, 3);
    }
    std::string const first_text = read_text(folder / first);
    for (bool mid_write : {false, true}) {
        SCOPED_TRACE(mid_write ? "mid-write" : "mid-game");
        // The kill has to end a process other than the test's own. The child also has its own
        // process number, so its run file is told apart from the next run's.
        testing::ChildEnd const end = testing::run_in_child([&] {
            KeptReplays replays(data.path(), 2, stderr);
            if (mid_write) {
                // The hook runs when a file is written but not yet put in place. Here that happens
                // in the last frame of play_game, which writes the lost game.
                storage::set_before_replace_hook_for_testing([] { std::raise(SIGKILL); });
                play_game(replays, 5);
            } else {
                for (int i = 0; i < 5; ++i)
                    replays.frame(16, {});
                std::raise(SIGKILL);
            }
            return std::string("not killed");
        });
        EXPECT_EQ(end.signal, SIGKILL) << end.output;
        Names left = TemporaryFolder::names_in(folder);
        // Killed in play, the run leaves the first game and its own run file, 2 in all; killed
        // while writing, also the game file not yet in place, 3.
        EXPECT_GE(left.size(), mid_write ? 3u : 2u) << "the killed run left its files";
        EXPECT_EQ(read_text(folder / first), first_text);
        ErrorStream err;
        {
            // Starting is enough to clear the dead run's files. This run loses no game, so the
            // second round starts again from the first game alone.
            KeptReplays next(data.path(), 3, err.file());
            EXPECT_EQ(TemporaryFolder::names_in(folder),
                      (Names{".run-" + std::to_string(::getpid()) + ".replay", first}));
        }
        EXPECT_EQ(err.text(), "");
    }
}

// A whole run through the session: every game lost is kept, and each kept file plays back
// (as --verify plays it) to the game's own score and wave, the later ones after the games
// before them.
TEST(KeptReplaysTest, every_game_of_a_run_is_kept_and_plays_back_to_its_own_end) {
    testing::TemporaryAssetRoot assets;
    testing::write_game_pictures(assets);
    TemporaryFolder const data;
    ErrorStream err;

    class Results final : public GameListener {
    public:
        std::vector<GameResult> lost;
        void game_lost(GameResult const& result) override { lost.push_back(result); }
    } results;
    {
        LogCapture quiet;
        auto owned = std::make_unique<ScriptedPlatform>();
        ScriptedPlatform& platform = *owned;
        // The seed is given twice and must be the same: the game draws from the first, while the
        // replay files carry the second and are played back from it.
        Session session(
            std::move(owned), std::make_unique<SystemRandom>(2026),
            SessionOptions{.fps_cap = 0, .errors = err.file(), .data_folder = data.path(), .seed = 2026});
        ListeningScope const listening(results);
        Game& game = session.game();
        // Space held at the fire's first place: the coins in its lane score, the others get
        // through. Three games, each started by its button.
        int pressed_at = -100;
        game.on_start([&] {
            game.ticking->add_tick_function(
                [&] {
                    int const frame = platform.frames_started() - 1;
                    // Frames last from 12 to 18 ms in turn, so playback comes out right only if
                    // each frame's own length was recorded.
                    platform.set_frame_ms(frame + 1, static_cast<std::uint32_t>(12 + frame % 7));
                    if (results.lost.size() == 3) {
                        platform.close_after(frame + 1);
                        return;
                    }
                    bool const on_menu = game.world->get_single_entity<StartButtonEntity>() ||
                                         game.world->get_single_entity<RestartButtonEntity>();
                    // A button may still be there for some frames after its press. Pressed at
                    // frame 40, it is not pressed again before 51; the first value, -100, lets the
                    // very first press through.
                    if (on_menu && frame > pressed_at + 10) {
                        int const y = game.world->get_single_entity<StartButtonEntity>() ? 360 : 500;
                        platform.queue_event(frame + 1, Event::mouse_press(MouseButton::Left, 640, y));
                        platform.queue_event(frame + 2, Event::mouse_release(MouseButton::Left, 640, y));
                        platform.queue_event(frame + 3, Event::key_press(SDLK_SPACE));
                        pressed_at = frame;
                    }
                },
                TickOrder::POST_RENDER);
        });
        // A limit in case the games are never lost: the run still ends, and the count below fails.
        platform.close_after(30000);
        session.launch();
    }
    ASSERT_EQ(results.lost.size(), 3u);
    Names const kept = KeptReplays::kept_games(data / "replays");
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(TemporaryFolder::names_in(data / "replays"), kept);
    std::uint32_t last_start = 0;
    // Kept games are listed oldest first and losses are collected as they happen, so the same
    // index means the same game in both.
    for (std::size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(kept[i]);
        Replay const file = Replay::read(data / "replays" / kept[i]);
        ASSERT_TRUE(file.game_start);
        EXPECT_TRUE(i == 0 || *file.game_start > last_start);
        last_start = *file.game_start;
        ErrorStream out;
        ErrorStream verify_err;
        std::string const path = (data / "replays" / kept[i]).string();
        EXPECT_EQ(
            run_program(std::vector<char const*>{"--verify", path.c_str()}, out.file(), verify_err.file()),
            0);
        EXPECT_EQ(out.text(), "score " + std::to_string(results.lost[i].score) + " wave " +
                                  std::to_string(results.lost[i].wave) + "\n");
        EXPECT_EQ(verify_err.text(), "");
    }
    // Each scored game's row names its replay.
    BestScores const scores(data.path(), err.file());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // A game that scored nothing has no row to look for.
        if (results.lost[i].score == 0)
            continue;
        auto const row = std::find_if(scores.table().begin(), scores.table().end(),
                                      [&](ScoreRecord const& r) { return r.replay == kept[i]; });
        ASSERT_NE(row, scores.table().end()) << kept[i];
        EXPECT_EQ(row->score, results.lost[i].score);
    }
    EXPECT_EQ(err.text(), "");
}

} // namespace
} // namespace vorlix
