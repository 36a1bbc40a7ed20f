#include "app/menus/records_screen.h"

#include "app/kept_replays.h"
#include "game/fire.h"
#include "support/error_stream.h"
#include "support/gameplay.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

namespace vorlix {
namespace {

namespace fs = std::filesystem;

// Where the screen puts RETOUR, and the first row's REGARDER.
constexpr Rect back_area{460, 620, 360, 56};
constexpr Rect first_watch_area{880, 148, 210, 38};
// With TÉLÉCHARGER beside it, where that stands.
constexpr Rect first_offer_area{870, 148, 250, 38};

// A table whose rows' replays are each in another state: one plays, one is missing, one
// is cut, one is a whole run that keeps no game, and one row has none.
class RecordsScreenTest : public testing::GameplayFixture {
protected:
    RecordsScreenTest() {
        random().set_fallback([](int low, int) { return low; });
        {
            KeptReplays replays(data.path(), 9, err.file());
            replays.game_started();
            replays.frame(16, {});
            good = replays.game_lost();
            replays.frame(16, {});
        }
        fs::path const folder = data / "replays";
        std::string const whole = testing::read_text(folder / good);
        testing::write_text(folder / "20261201-100000-1-1.replay", whole.substr(0, whole.size() - 4));
        testing::write_text(folder / "20261201-100000-1-2.replay", "vorlix-replay 3\nseed 1\nf 16\nend 1\n");
        testing::write_text(data / "best_scores.txt", "vorlix best scores 2\n"
                                                      "300 4 2026-12-01 " +
                                                          good +
                                                          "\n"
                                                          "200 3 2026-12-02 20261201-100000-1-9.replay\n"
                                                          "100 2 2026-12-03 20261201-100000-1-1.replay\n"
                                                          "50 2 2026-12-04 20261201-100000-1-2.replay\n"
                                                          "20 1 2026-12-05 -\n");
        scores.emplace(data.path(), err.file());
        replays.emplace(data.path(), 10, err.file());
        records.emplace(*scores, &*replays);
    }

    // The start screen with the records' button, the screen opened at once.
    void launch_with_records(int frames, bool offers = false) {
        the_game().on_start([this, offers] {
            RecordsScreen::Actions actions{
                .watch = [this](fs::path const& replay) { watched.push_back(replay); }};
            if (offers)
                actions.offer = [this](fs::path const& replay) { offered.push_back(replay); };
            open = RecordsScreen::add_to(*session().menus(), *records, actions, told, err.file());
            open();
        });
        launch(frames, {.feedback = false, .menus = true});
    }
    RecordsScreen* screen() { return dynamic_cast<RecordsScreen*>(session().menus()->top()); }

    testing::TemporaryFolder const data;
    testing::ErrorStream err;
    std::optional<BestScores> scores;
    std::optional<KeptReplays> replays;
    std::optional<Records> records;
    std::string good;
    std::shared_ptr<RecordsScreen::Told> told = std::make_shared<RecordsScreen::Told>();
    std::function<void()> open;
    std::vector<fs::path> watched;
    std::vector<fs::path> offered;
};

TEST_F(RecordsScreenTest, only_a_replay_that_plays_gets_a_button_and_each_other_is_told_once) {
    fs::path const folder = data / "replays";
    at_frame(1, [&] {
        ASSERT_NE(screen(), nullptr);
        auto const& rows = screen()->rows();
        ASSERT_EQ(rows.size(), 5u);
        EXPECT_EQ(rows[0].replay, folder / good);
        for (std::size_t i = 1; i < rows.size(); ++i)
            EXPECT_FALSE(rows[i].replay) << i;
        auto const items = screen()->items();
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0].area, first_watch_area);
        EXPECT_EQ(items[1].area, back_area);
    });
    // Opened again, it tells nothing new.
    at_frame(2, [&] {
        session().menus()->close(*screen());
        open();
    });
    launch_with_records(3);
    std::string const p = folder.string() + "/";
    EXPECT_EQ(err.lines(),
              (std::vector<std::string>{
                  "vorlix: Cannot replay " + p + "20261201-100000-1-9.replay: No such file or directory",
                  "vorlix: Cannot replay " + p +
                      "20261201-100000-1-1.replay: the file is cut short at line 6 (no end line)",
                  "vorlix: Cannot watch " + p + "20261201-100000-1-2.replay: it keeps no game of its own"}));
}

// REGARDER by key or click hands the replay over; RETOUR and Escape go back; the rules
// see none of it.
TEST_F(RecordsScreenTest, keys_and_clicks_watch_a_game_and_go_back) {
    tap_key(2, SDLK_RETURN);
    at_frame(3, [&] { EXPECT_EQ(watched, std::vector<fs::path>{data / "replays" / good}); });
    tap_key(4, SDLK_ESCAPE);
    at_frame(5, [&] {
        EXPECT_EQ(session().menus()->top(), nullptr);
        open();
    });
    click(7, first_watch_area.x + 10, first_watch_area.y + 10);
    at_frame(9, [&] { EXPECT_EQ(watched.size(), 2u); });
    tap_key(10, SDLK_DOWN);
    tap_key(11, SDLK_RETURN);
    at_frame(12, [&] {
        EXPECT_EQ(session().menus()->top(), nullptr) << "RETOUR";
        open();
    });
    click(14, back_area.x + 5, back_area.y + 5);
    at_frame(16, [&] {
        EXPECT_EQ(session().menus()->top(), nullptr);
        EXPECT_EQ(count<FireEntity>(), 0) << "the rules saw no press";
        EXPECT_EQ(watched.size(), 2u);
    });
    launch_with_records(17);
}

// Where files can be handed to the player (a page), TÉLÉCHARGER stands beside REGARDER on
// each row that plays, and hands that row's replay over, by click or by key.
TEST_F(RecordsScreenTest, a_row_offers_its_replay_beside_watching_it) {
    at_frame(1, [&] {
        auto const items = screen()->items();
        ASSERT_EQ(items.size(), 3u) << "REGARDER and TÉLÉCHARGER on the one row that plays, then RETOUR";
        EXPECT_EQ(items[1].area, first_offer_area);
        EXPECT_EQ(items[0].area.y, first_offer_area.y);
        EXPECT_LT(items[0].area.x + items[0].area.w, first_offer_area.x);
        EXPECT_EQ(items[2].area, back_area);
    });
    click(3, first_offer_area.x + 10, first_offer_area.y + 10);
    at_frame(5, [&] {
        EXPECT_EQ(offered, std::vector<fs::path>{data / "replays" / good});
        EXPECT_TRUE(watched.empty());
        EXPECT_NE(session().menus()->top(), nullptr) << "the screen stays";
    });
    // The click left the focus on TÉLÉCHARGER; Left and Right go along the row.
    tap_key(6, SDLK_LEFT);
    tap_key(7, SDLK_RIGHT);
    tap_key(8, SDLK_RETURN);
    at_frame(9, [&] {
        EXPECT_EQ(offered.size(), 2u);
        EXPECT_TRUE(watched.empty());
    });
    tap_key(10, SDLK_LEFT);
    tap_key(11, SDLK_LEFT);
    tap_key(12, SDLK_RETURN);
    at_frame(13, [&] {
        EXPECT_EQ(offered.size(), 2u);
        EXPECT_EQ(watched.size(), 1u) << "Left stops at the row's first button";
    });
    launch_with_records(14, true);
}

} // namespace
} // namespace vorlix
