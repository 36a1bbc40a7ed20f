#include "app/watch_screen.h"

#include "app/kept_replays.h"
#include "app/session.h"
#include "engine/core/log.h"
#include "engine/platform/replay/replay_platform.h"
#include "engine/platform/scripted/scripted_platform.h"
#include "engine/systems/ticking.h"
#include "game/vorlix.h"
#include "support/asset_root.h"
#include "support/gameplay.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>
#include <map>

namespace vorlix {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t seed = 2024;

// A picture's fingerprint, to tell two frames' pictures apart without keeping them.
std::uint64_t fingerprint(Surface const& picture) {
    PixelLock const lock(picture);
    std::uint64_t hash = 1469598103934665603u;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            hash = (hash ^ lock.row(y)[x]) * 1099511628211u;
    return hash;
}

// Runs `then` after each frame has been drawn, with the frame's number, while `entry` is
// held.
void after_each_frame(Game& game, RefPtr<TickEntry>& entry, std::function<void(int)> then) {
    game.on_start([&game, &entry, then = std::move(then)] {
        entry = game.ticking->add_tick_function([then, frame = 0]() mutable { then(frame++); },
                                                TickOrder::POST_RENDER);
    });
}

class WatchScreenTest : public ::testing::Test {
protected:
    WatchScreenTest() { testing::write_game_pictures(m_assets); }

    // A run of two games lost without a shot, each kept as it is played; the second one's
    // file.
    fs::path second_game() {
        auto owned = std::make_unique<ScriptedPlatform>();
        ScriptedPlatform& platform = *owned;
        Session session(std::move(owned), std::make_unique<SystemRandom>(seed),
                        {.fps_cap = 0, .data_folder = m_data.path(), .seed = seed});
        // JOUER, then REJOUER a second after each loss; the run closes after the second.
        platform.move_pointer(1, 640, 360);
        platform.queue_event(1, Event::mouse_press(MouseButton::Left, 640, 360));
        platform.queue_event(1, Event::mouse_release(MouseButton::Left, 640, 360));
        int losses = 0;
        bool was_over = false;
        RefPtr<TickEntry> player;
        session.game().on_start([&] {
            player = session.game().ticking->add_tick_function(
                [&] {
                    int const frame = platform.frames_started() - 1;
                    if (game_over && !was_over && ++losses == 1) {
                        platform.move_pointer(frame + 60, 640, 500);
                        platform.queue_event(frame + 60, Event::mouse_press(MouseButton::Left, 640, 500));
                        platform.queue_event(frame + 60, Event::mouse_release(MouseButton::Left, 640, 500));
                    }
                    if (game_over && !was_over && losses == 2)
                        platform.close_after(frame + 1);
                    was_over = game_over;
                },
                TickOrder::POST_RENDER);
        });
        platform.close_after(20000);
        {
            LogCapture quiet;
            session.launch();
        }
        EXPECT_EQ(losses, 2);
        auto const kept = KeptReplays::kept_games(m_data / "replays");
        EXPECT_EQ(kept.size(), 2u);
        return kept.empty() ? fs::path() : m_data / "replays" / kept.back();
    }

    // What each frame of a file played looks like.
    struct Played {
        std::vector<std::string> lines;
        // The picture before anything was drawn.
        std::uint64_t blank = 0;
        // From the last second before the game on: a fingerprint costs a pass over the window.
        std::map<int, std::uint64_t> pictures;
        std::vector<int> presents;
        std::vector<bool> labelled;
        std::uint32_t waited_before_game_ms = 0;
    };

    // Plays the file whole and shown, or watched as the program watches it, with its label.
    static Played play(fs::path const& file, bool watched) {
        Replay replay = Replay::read(file);
        int const start = static_cast<int>(replay.game_start.value_or(0));
        auto inner = std::make_unique<ScriptedPlatform>();
        ScriptedPlatform& window = *inner;
        auto owned = std::make_unique<ReplayPlatform>(std::move(inner), std::move(replay), watched);
        ReplayPlatform& platform = *owned;
        if (watched)
            platform.show_from(start);
        Played played;
        LogCapture log;
        {
            Session session(std::move(owned), std::make_unique<SystemRandom>(seed), {.fps_cap = 0});
            std::unique_ptr<WatchScreen> screen;
            // A picture the game never paints: what is left of it was never drawn over.
            session.game().on_start([&] {
                window.screen().fill({1, 2, 3});
                played.blank = fingerprint(window.screen());
            });
            RefPtr<TickEntry> entry;
            after_each_frame(session.game(), entry, [&](int frame) {
                if (frame >= start - 64)
                    played.pictures[frame] = fingerprint(window.screen());
                played.presents.push_back(window.present_count());
                played.labelled.push_back(screen && screen->label_shown());
                if (frame < start)
                    played.waited_before_game_ms = window.total_delay_ms();
            });
            session.begin();
            if (watched)
                screen = std::make_unique<WatchScreen>(platform);
            while (session.frame()) {
            }
            screen.reset();
        }
        played.lines = log.lines;
        return played;
    }

    testing::TemporaryAssetRoot m_assets;
    testing::TemporaryFolder m_data;
};

// The games before the watched one play unseen and undrawn, yet the rules play exactly as
// when every frame is shown: the same lines, and from the first frame drawn again the same
// pictures. The label shows from the game's first frame until the frame it ends in.
TEST_F(WatchScreenTest, the_games_before_play_unseen_to_the_same_end_and_the_game_is_labelled) {
    fs::path const file = second_game();
    ASSERT_FALSE(file.empty());
    Replay const replay = Replay::read(file);
    ASSERT_TRUE(replay.game_start);
    int const start = static_cast<int>(*replay.game_start);
    int const frames = static_cast<int>(replay.frames.size());
    ASSERT_GT(start, 200) << "a first game of some length";

    Played const shown = play(file, false);
    Played const watched = play(file, true);
    EXPECT_EQ(watched.lines, shown.lines);
    ASSERT_EQ(static_cast<int>(watched.labelled.size()), frames);

    // Frames of 16 ms: the last 63 before the game are drawn. Nothing drawn before them
    // left the picture as it was (any drawing paints the whole window first); from the
    // first one drawn, the pictures are those of the frames shown.
    int const first_drawn = start - 63;
    EXPECT_EQ(watched.pictures.at(first_drawn - 1), watched.blank);
    EXPECT_NE(watched.pictures.at(first_drawn), watched.blank);
    for (int frame = first_drawn; frame < start; ++frame)
        EXPECT_EQ(watched.pictures.at(frame), shown.pictures.at(frame)) << "frame " << frame;
    EXPECT_EQ(watched.presents[static_cast<std::size_t>(start - 1)], 0);
    EXPECT_EQ(watched.presents[static_cast<std::size_t>(start)], 1);
    EXPECT_EQ(watched.waited_before_game_ms, 0u);

    for (int frame = 0; frame < static_cast<int>(watched.labelled.size()); ++frame)
        EXPECT_EQ(watched.labelled[static_cast<std::size_t>(frame)], frame >= start && frame < frames - 1)
            << "frame " << frame << " of " << frames << ", the game from " << start;
}

} // namespace
} // namespace vorlix
