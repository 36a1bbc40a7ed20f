#include "app/feedback/feedback.h"

#include "app/records.h"
#include "engine/core/log.h"
#include "game/coin_spawner.h"
#include "game/coins.h"
#include "game/counters.h"
#include "game/fire.h"
#include "game/powerup_menu.h"
#include "game/shopkeeper.h"
#include "support/error_stream.h"
#include "support/full_repaint.h"
#include "support/gameplay.h"
#include "support/pictures.h"
#include "support/temporary_folder.h"

#include <SDL.h>
#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <set>

namespace vorlix {
namespace {

using testing::first_difference;
using testing::FullRepaint;

// What the feedback plays: effects by name, music as "music:NAME" ("music:" stops it).
class RecordingSound final : public SoundSink {
public:
    std::vector<std::string> heard;

    void play(std::string_view name) override { heard.emplace_back(name); }
    void music(std::string_view name) override { heard.push_back("music:" + std::string(name)); }
    bool toggle_mute() override {
        m_muted = !m_muted;
        heard.emplace_back(m_muted ? "mute" : "unmute");
        return m_muted;
    }
    bool has(std::string_view name) const {
        return std::find(heard.begin(), heard.end(), name) != heard.end();
    }

private:
    bool m_muted = false;
};

// Whether `wanted` appears in `all` in this order, other entries between allowed.
::testing::AssertionResult in_order(std::vector<std::string> const& all,
                                    std::vector<std::string> const& wanted) {
    auto at = all.begin();
    for (auto const& name : wanted) {
        at = std::find(at, all.end(), name);
        if (at == all.end())
            return ::testing::AssertionFailure() << "\"" << name << "\" missing or out of order";
        ++at;
    }
    return ::testing::AssertionSuccess();
}

// The colour `under` seen through a black veil of this alpha (blending rounds).
::testing::AssertionResult veiled(Color seen, Color under, int alpha) {
    auto near = [&](int shown, int base) { return std::abs(shown - base * (255 - alpha) / 255) <= 2; };
    if (near(seen.r, under.r) && near(seen.g, under.g) && near(seen.b, under.b))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << int(seen.r) << ", " << int(seen.g) << ", " << int(seen.b) << ") is not (" << int(under.r)
           << ", " << int(under.g) << ", " << int(under.b) << ") under a veil of " << alpha;
}

// How many pixels of the area are within `tolerance` of `colour` in every channel.
int count_near(Surface const& screen, Rect area, Color colour, int tolerance = 40) {
    int found = 0;
    for (int y = area.y; y < area.bottom(); ++y)
        for (int x = area.x; x < area.right(); ++x) {
            Color const seen = screen.pixel(x, y);
            if (std::abs(seen.r - colour.r) <= tolerance && std::abs(seen.g - colour.g) <= tolerance &&
                std::abs(seen.b - colour.b) <= tolerance)
                ++found;
        }
    return found;
}

// The plain colours of the test pictures.
constexpr Color MENU{10, 10, 40};
constexpr Color GAME{20, 40, 20};
constexpr Color GAME_OVER{40, 0, 0};
constexpr Color PANEL{30, 30, 30};
constexpr Color FIRE{255, 120, 0};
// A run without screens keeps the engine's own background.
constexpr Color ENGINE_BACKGROUND{50, 0, 0};

class FeedbackTest : public testing::GameplayFixture {
protected:
    FeedbackTest() {
        random().set_fallback([](int low, int high) {
            if (low == 258 && high == 503)
                return 330; // every coin in the dragons' lane
            if (low == -4 && high == 4)
                return 4; // wizards tremble to the right, so their countdown runs
            return low;
        });
    }

    Color screen_at(int x, int y) { return platform().screen().pixel(x, y); }
    int count_on_screen(Rect area, Color colour, int tolerance = 40) {
        return count_near(platform().screen(), area, colour, tolerance);
    }
    void launch_with_sound(int frames) { launch(frames, {.sound = &sound}); }
    // A game without screens, with the feedback layer; `setup` runs at start.
    void run_with_feedback(int frames, std::function<void()> setup) {
        run(frames, [this, setup = std::move(setup)] {
            layer.emplace(&sound);
            setup();
        });
    }
    void tap(int frame, Key key) {
        platform().queue_event(frame, Event::key_press(key));
        platform().queue_event(frame, Event::key_release(key));
    }
    static Vector2 centre_of(UIElement& element) { return element.position() + element.size() / 2; }

    RecordingSound sound;
    std::optional<Feedback> layer;
};

TEST_F(FeedbackTest, a_game_sounds_as_it_is_played) {
    enum class Step { Gold, Visit, Refuse, Buy, Close, Wizard, Blocked, Mute, Lose };
    Step step = Step::Gold;
    int mark = 0;
    press_left(1, 640, 360);
    release_left(2, 640, 360);
    platform().queue_event(3, Event::key_press(SDLK_SPACE));
    each_frame([&](int frame) {
        auto click_next = [&](Vector2 at) {
            click(frame + 1, static_cast<int>(at.x), static_cast<int>(at.y));
        };
        auto menu = single<PowerupMenu>();
        switch (step) {
        case Step::Gold:
            if (score > 0) {
                platform().queue_event(frame + 1, Event::key_release(SDLK_SPACE));
                step = Step::Visit;
            }
            break;
        case Step::Visit:
            for (auto const& shopkeeper : world().get_entities<ZubrikBoss>())
                if (shopkeeper->click_timer && shopkeeper->phase == 1) {
                    click_next(shopkeeper->position() + Vector2(64, 64));
                    step = Step::Refuse;
                }
            break;
        case Step::Refuse:
            if (menu) {
                click_next(centre_of(*menu->coins_pierced_upgrade_buy_button));
                mark = frame;
                step = Step::Buy;
            }
            break;
        case Step::Buy:
            if (frame == mark + 5) {
                enemy = 60;
                click_next(centre_of(*menu->coins_pierced_upgrade_buy_button));
            }
            if (frame == mark + 10) {
                click_next(centre_of(*menu->close_button));
                step = Step::Close;
            }
            break;
        case Step::Close:
            if (!menu) {
                world().spawn_entity(make<WizardCoinEntity>(575, 330));
                step = Step::Wizard;
            }
            break;
        case Step::Wizard:
            if (sound.has("shot_blocked")) {
                platform().queue_event(frame + 1, Event::key_press(SDLK_SPACE));
                step = Step::Blocked;
            }
            break;
        case Step::Blocked:
            if (sound.has("coin_hit_wizard")) {
                platform().queue_event(frame + 1, Event::key_release(SDLK_SPACE));
                tap(frame + 1, SDLK_m);
                tap(frame + 3, SDLK_m);
                mark = frame;
                step = Step::Mute;
            }
            break;
        case Step::Mute:
            if (frame == mark + 6) {
                world().spawn_entity(make<ClassicCoinEntity>(1280, 300));
                step = Step::Lose;
            }
            break;
        case Step::Lose:
            break;
        }
    });
    launch_with_sound(800);

    EXPECT_EQ(step, Step::Lose);
    EXPECT_TRUE(in_order(sound.heard, {"music:music_menu",
                                       "button",
                                       "music:music_play",
                                       "new_wave",
                                       "shot",
                                       "coin_hit_gold",
                                       "shopkeeper_arrives",
                                       "shop_open",
                                       "purchase_refused",
                                       "purchase",
                                       "shop_close",
                                       "wizard_tremble",
                                       "wizard_shot",
                                       "shot_blocked",
                                       "coin_hit_wizard",
                                       "mute",
                                       "unmute",
                                       "music:",
                                       "loss",
                                       "music:music_menu"}));
    std::set<std::string> const known{"shot",
                                      "coin_hit_gold",
                                      "coin_hit_wizard",
                                      "wizard_tremble",
                                      "wizard_shot",
                                      "shot_blocked",
                                      "loss",
                                      "shopkeeper_arrives",
                                      "shop_open",
                                      "shop_close",
                                      "purchase",
                                      "purchase_refused",
                                      "button",
                                      "new_wave",
                                      "music:music_menu",
                                      "music:music_play",
                                      "music:",
                                      "mute",
                                      "unmute"};
    for (auto const& name : sound.heard)
        EXPECT_TRUE(known.contains(name)) << name;
}

// In play the whole field dims under PAUSE. On the start and game-over screens the pause
// holds the next game: a band along the top says so, and JOUER or REJOUER stays as it was.
TEST_F(FeedbackTest, the_pause_says_how_to_resume_and_leaves_the_menus_buttons_clear) {
    struct Pause {
        int frame;
        Color screen;
        bool menu;
        // The middle of the screen's button, or of the field.
        Vector2 button;
    };
    std::vector<Pause> const pauses{
        {1, MENU, true, {640, 360}}, {6, GAME, false, {640, 360}}, {50, GAME_OVER, true, {640, 500}}};
    press_left(3, 640, 360);
    release_left(4, 640, 360);
    at_frame(8, [&] { world().spawn_entity(make<ClassicCoinEntity>(1280, 300)); });
    std::map<int, Color> paused_button;
    for (auto const& pause : pauses) {
        tap(pause.frame, SDLK_ESCAPE);
        tap(pause.frame + 1, SDLK_ESCAPE);
        at_frame(pause.frame, [&, pause] {
            auto const x = static_cast<int>(pause.button.x);
            auto const y = static_cast<int>(pause.button.y);
            paused_button[pause.frame] = screen_at(x, y);
            if (!pause.menu) {
                EXPECT_TRUE(veiled(screen_at(10, 10), pause.screen, 165));
                EXPECT_TRUE(veiled(screen_at(10, 700), pause.screen, 165));
                EXPECT_GT(count_on_screen({490, 260, 300, 100}, {255, 255, 255}), 300) << "PAUSE";
                EXPECT_GT(count_on_screen({440, 400, 400, 40}, {230, 230, 230}), 100) << "how to resume";
                return;
            }
            EXPECT_TRUE(veiled(screen_at(10, 10), pause.screen, 190)) << "the band";
            EXPECT_EQ(screen_at(10, Overlays::menu_pause_height + 4), pause.screen) << "below the band";
            EXPECT_EQ(screen_at(10, 700), pause.screen);
            EXPECT_GT(count_on_screen({240, 14, 800, 44}, {255, 255, 255}, 30), 300)
                << "the next game starts paused";
            EXPECT_GT(count_on_screen({440, 64, 400, 36}, {230, 230, 230}, 30), 100) << "how to resume";
            EXPECT_EQ(count_on_screen({490, 260, 300, 100}, {255, 255, 255}, 30), 0)
                << "no PAUSE over the button";
        });
        at_frame(pause.frame + 1, [&, pause] {
            EXPECT_EQ(screen_at(10, 10), pause.screen);
            if (pause.menu) {
                EXPECT_EQ(paused_button[pause.frame],
                          screen_at(static_cast<int>(pause.button.x), static_cast<int>(pause.button.y)))
                    << "the button shows the same paused or not";
            }
        });
    }
    launch(52);
}

struct KillCase {
    std::string name;
    bool wizard;
    Color reward_colour;

    friend void PrintTo(KillCase const& test, std::ostream* out) { *out << test.name; }
};

class FeedbackKillTest : public FeedbackTest, public ::testing::WithParamInterface<KillCase> {};

// A dragon meets a 32-pixel coin at (300, 300) in the first frame; its centre is (316, 316).
TEST_P(FeedbackKillTest, a_kill_bursts_where_the_coin_was_and_raises_its_reward) {
    bool const wizard = GetParam().wizard;
    at_frame(0, [&] {
        EXPECT_EQ(count<ClassicCoinEntity>() + count<WizardCoinEntity>(), 0u) << "killed in the first frame";
        Color const flash = screen_at(316, 316);
        EXPECT_GT(std::min({flash.r, flash.g, flash.b}), 190) << "white-hot where the coin was";
        if (wizard)
            EXPECT_GT(flash.b, flash.r) << "violet";
        else
            EXPECT_GT(flash.r, flash.b + 30) << "warm";
    });
    at_frame(20, [&] { EXPECT_GT(count_on_screen({260, 230, 112, 86}, GetParam().reward_colour, 30), 15); });
    at_frame(70, [&] {
        EXPECT_EQ(count_on_screen({180, 180, 272, 272}, ENGINE_BACKGROUND, 0), 272 * 272) << "all gone";
    });
    run_with_feedback(71, [&] {
        if (wizard)
            world().spawn_entity(make<WizardCoinEntity>(300, 300));
        else
            world().spawn_entity(make<ClassicCoinEntity>(300, 300));
        world().spawn_entity(make<DragonEntity>(1, 300, 300));
    });
    EXPECT_TRUE(sound.has(wizard ? "coin_hit_wizard" : "coin_hit_gold"));
}

class FeedbackLabelTest : public FeedbackTest, public ::testing::WithParamInterface<bool> {};

// Two wizard kills in a row, the second 60 pixels below the first (at (300, 360)), or one
// alone: the first label, still at full opacity by its own clock, gives way to a newer one
// near it rather than standing over it. The wizard's pale blue is in no spark, so only
// labels count.
TEST_P(FeedbackLabelTest, a_reward_label_gives_way_to_a_newer_one_near_it) {
    bool const second = GetParam();
    if (second) {
        at_frame(10, [&] {
            world().spawn_entity(make<WizardCoinEntity>(300, 360));
            world().spawn_entity(make<DragonEntity>(1, 300, 360));
        });
    }
    // The first label has risen above y 295; the second stands below y 300.
    at_frame(24, [&] {
        int const first = count_on_screen({250, 230, 132, 65}, {175, 205, 255}, 30);
        if (second) {
            EXPECT_EQ(first, 0) << "the first label is gone";
            EXPECT_GT(count_on_screen({250, 300, 132, 80}, {175, 205, 255}, 30), 15) << "the new one shows";
        } else {
            EXPECT_GT(first, 15) << "a label alone keeps its time";
        }
    });
    run_with_feedback(25, [&] {
        world().spawn_entity(make<WizardCoinEntity>(300, 300));
        world().spawn_entity(make<DragonEntity>(1, 300, 300));
    });
}

// Kills every few frames at one place and near it, gold and wizard in turn: labels and
// bursts overlap, fade through their canvases and leave. Each frame the window holds what a
// full repaint gives, and once they are done nothing of them is left.
TEST_F(FeedbackTest, kills_in_a_busy_lane_leave_nothing_behind) {
    for (int kill = 0; kill < 12; ++kill)
        at_frame(kill * 5, [&, kill] {
            double const y = 300 + (kill % 3) * 24;
            if (kill % 2)
                world().spawn_entity(make<WizardCoinEntity>(300, y));
            else
                world().spawn_entity(make<ClassicCoinEntity>(300, y));
            world().spawn_entity(make<DragonEntity>(1, 300, y));
        });
    std::string failure;
    auto const expected = Surface::create(1280, 720);
    FullRepaint full_repaint;
    each_frame([&](int frame) {
        if (!failure.empty())
            return;
        full_repaint.paint(*expected, *the_game().renderer);
        if (auto const difference = first_difference(platform().screen(), *expected); !difference.empty())
            failure = "frame " + std::to_string(frame) + " differs from a full repaint " + difference;
    });
    at_frame(130, [&] {
        EXPECT_EQ(count_on_screen({150, 150, 320, 320}, ENGINE_BACKGROUND, 0), 320 * 320) << "all gone";
    });
    run_with_feedback(131, [] {});
    EXPECT_EQ(failure, "");
}

INSTANTIATE_TEST_SUITE_P(Kills, FeedbackLabelTest, ::testing::Bool(),
                         [](auto const& info) { return info.param ? "followed" : "alone"; });

INSTANTIATE_TEST_SUITE_P(Coins, FeedbackKillTest,
                         ::testing::Values(KillCase{"gold", false, {255, 225, 80}},
                                           KillCase{"wizard", true, {175, 205, 255}}),
                         [](auto const& info) { return info.param.name; });

// The game-over screen comes in the frame of the loss; the field as last seen fades out
// over it in half a second, under the marker.
TEST_F(FeedbackTest, a_loss_is_marked_for_a_second_then_the_game_over_screen_is_whole) {
    press_left(1, 640, 360);
    release_left(2, 640, 360);
    // Past the right edge in its next tick: the marker stands inside the window, at the
    // coin's height.
    at_frame(5, [&] { world().spawn_entity(make<ClassicCoinEntity>(1280, 300)); });
    auto reddened = [&](int x, int y, int least) {
        Color const seen = screen_at(x, y);
        return seen.r >= least && seen.g < 90 && seen.b < 90;
    };
    at_frame(6, [&] {
        ASSERT_TRUE(game_over);
        EXPECT_TRUE(reddened(1230, 275, 180)) << "the marker's ring";
        EXPECT_TRUE(reddened(1230, 316, 180)) << "the red flash";
        EXPECT_EQ(screen_at(10, 10), GAME) << "the field as last seen";
    });
    at_frame(21, [&] {
        Color const halfway = screen_at(10, 10);
        EXPECT_NE(halfway, GAME) << "fading";
        EXPECT_NE(halfway, GAME_OVER) << "fading";
        EXPECT_GE(halfway.r, GAME.r);
        EXPECT_LE(halfway.g, GAME.g);
        EXPECT_TRUE(reddened(1230, 275, 180)) << "the marker above it";
    });
    at_frame(40, [&] { EXPECT_EQ(screen_at(10, 10), GAME_OVER) << "gone after half a second"; });
    at_frame(56, [&] { EXPECT_TRUE(reddened(1230, 275, 100)) << "still marked"; });
    at_frame(70, [&] {
        auto const expected = Surface::create(1280, 720);
        FullRepaint().paint(*expected, *the_game().renderer, false);
        EXPECT_EQ(first_difference(platform().screen(), *expected), "") << "nothing but the game-over screen";
    });
    launch_with_sound(71);
    EXPECT_TRUE(in_order(sound.heard, {"music:", "loss", "music:music_menu"}));
}

// A game that enters the best scores says so on the game-over screen, in its gold words,
// and with its own sound half a second after the loss's; one below the ten does neither;
// one the files could not keep says that instead, without the sound.
enum class Fault { none, folder_under_a_file, lock_refused };

struct PlaceCase {
    char const* name;
    int points;
    bool enters;
    Fault fault = Fault::none;

    friend void PrintTo(PlaceCase const& test, std::ostream* out) { *out << test.name; }
};

class GameOverPlaceTest : public FeedbackTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(GameOverPlaceTest, a_game_in_the_best_scores_is_told_in_words_and_sound) {
    testing::TemporaryFolder const data;
    std::string table = "vorlix best scores 2\n";
    for (int score = 100; score >= 10; score -= 10)
        table += std::to_string(score) + " 1 2026-01-01 -\n";
    testing::write_text(data / "best_scores.txt", table);
    std::filesystem::path folder = data.path();
    if (GetParam().fault == Fault::folder_under_a_file)
        folder = data.file_in_the_way() / "vorlix";
    if (GetParam().fault == Fault::lock_refused)
        std::filesystem::create_directory(data / "best_scores.txt.lock");
    bool const kept = GetParam().fault == Fault::none;
    testing::ErrorStream errors;
    BestScores scores(folder, errors.file());
    Records records(scores);
    // The gold of the words, told from the best score's paler line by its blue.
    constexpr Color words{255, 215, 80};
    constexpr Color not_kept_words{255, 170, 140};
    Rect const panel{0, 300, 1280, 145};
    press_left(1, 640, 360);
    release_left(2, 640, 360);
    at_frame(5, [&] {
        add_score(GetParam().points);
        world().spawn_entity(make<ClassicCoinEntity>(1280, 300));
    });
    std::size_t loss_heard = 0;
    at_frame(6, [&] {
        ASSERT_TRUE(game_over);
        loss_heard = sound.heard.size();
    });
    // Half a second on, at 60 frames a second.
    at_frame(33, [&] { EXPECT_EQ(sound.has("record"), false) << "not yet"; });
    at_frame(70, [&] {
        int const gold = count_on_screen(panel, words, 6);
        if (GetParam().enters && kept)
            EXPECT_GT(gold, 100);
        else
            EXPECT_EQ(gold, 0);
        int const not_kept = count_on_screen(panel, not_kept_words, 6);
        if (GetParam().enters && !kept)
            EXPECT_GT(not_kept, 100);
        else
            EXPECT_EQ(not_kept, 0);
    });
    run(71, [&] {
        layer.emplace(&sound, &records);
        start_menu();
    });
    EXPECT_EQ(sound.has("record"), GetParam().enters && kept);
    if (GetParam().enters && kept) {
        std::vector<std::string> const after(sound.heard.begin() + static_cast<long>(loss_heard) - 1,
                                             sound.heard.end());
        EXPECT_TRUE(in_order(after, {"loss", "record", "music:music_menu"}));
    }
    EXPECT_EQ(errors.text().empty(), kept);
}

INSTANTIATE_TEST_SUITE_P(
    Places, GameOverPlaceTest,
    ::testing::Values(PlaceCase{"new best", 500, true}, PlaceCase{"among the ten", 45, true},
                      PlaceCase{"below the ten", 5, false},
                      PlaceCase{"new best in a folder under a file", 500, true, Fault::folder_under_a_file},
                      PlaceCase{"among the ten without the lock", 45, true, Fault::lock_refused},
                      PlaceCase{"below the ten without the lock", 5, false, Fault::lock_refused}));

// An unreadable best-scores file was set aside: the first start screen says where, the
// next one no more.
TEST_F(FeedbackTest, the_start_screen_tells_once_that_unreadable_records_were_set_aside) {
    testing::TemporaryFolder const data;
    testing::write_text(data / "best_scores.txt", "not a table\n");
    testing::ErrorStream errors;
    BestScores scores(data.path(), errors.file());
    Records records(scores);
    ASSERT_TRUE(scores.set_aside_as());
    constexpr Color notice{255, 200, 150};
    at_frame(1, [&] {
        EXPECT_GT(count_on_screen({0, 20, 1280, 40}, notice, 20), 200) << "the notice";
        EXPECT_EQ(count_on_screen({0, 280, 1280, 440}, notice, 20), 0) << "only along the top";
    });
    at_frame(2, [&] {
        tell(&GameListener::game_started);
        tell(&GameListener::start_screen);
    });
    at_frame(3, [&] { EXPECT_EQ(count_on_screen({0, 20, 1280, 40}, notice, 20), 0) << "told once"; });
    run(4, [&] {
        layer.emplace(&sound, &records);
        start_menu();
    });
    EXPECT_TRUE(scores.set_aside_as()->filename().string().starts_with("best_scores.txt.broken-"));
}

TEST_F(FeedbackTest, a_wave_shows_its_banner_then_keeps_its_number_in_a_corner) {
    press_left(1, 640, 360);
    release_left(2, 640, 360);
    auto corner_text = [&] { return count_on_screen({20, 16, 120, 30}, {255, 255, 255}); };
    at_frame(1, [&] {
        EXPECT_TRUE(veiled(screen_at(640, 140), GAME, 120)) << "the band";
        EXPECT_GT(count_on_screen({440, 130, 400, 96}, {255, 230, 140}), 300) << "VAGUE 1";
        EXPECT_EQ(screen_at(640, 100), GAME) << "the top of the window stays clear";
        EXPECT_GT(corner_text(), 30);
    });
    at_frame(125, [&] {
        EXPECT_EQ(screen_at(640, 140), GAME);
        EXPECT_EQ(count_on_screen({440, 130, 400, 96}, {255, 230, 140}), 0);
        EXPECT_GT(corner_text(), 30);
    });
    launch_with_sound(126);
    EXPECT_EQ(std::count(sound.heard.begin(), sound.heard.end(), "new_wave"), 1);
}

TEST_F(FeedbackTest, the_waiting_shopkeeper_gets_a_hint_and_a_ring_that_runs_out) {
    // The ring stands 82 pixels around the shopkeeper's centre (564, 360).
    auto hint = [&] { return count_on_screen({380, 200, 370, 75}, {255, 240, 170}); };
    at_frame(0, [&] {
        Color const top = screen_at(564, 281);
        EXPECT_GT(top.g, 180) << "green while the whole window is left";
        EXPECT_LT(top.r, 140);
        EXPECT_GT(hint(), 60);
    });
    at_frame(100, [&] {
        // Less than half the window left: the ring covers the right and not the left.
        Color const right = screen_at(564 + 78, 360);
        EXPECT_GT(right.r, 200) << "yellow by now";
        EXPECT_GT(right.g, 150);
        Color const left = screen_at(564 - 78, 360);
        EXPECT_LT(left.g, 100) << "only the faint track";
        EXPECT_GT(left.r, ENGINE_BACKGROUND.r);
    });
    at_frame(200, [&] {
        EXPECT_EQ(screen_at(564, 281), ENGINE_BACKGROUND) << "gone with the window";
        EXPECT_EQ(hint(), 0);
    });
    run_with_feedback(201, [&] {
        auto shopkeeper = make<ZubrikBoss>();
        // Standing at x 500 after its walk: the window opens in its first tick.
        shopkeeper->position().x = 500;
        shopkeeper->anim1_time = 2;
        world().spawn_entity(shopkeeper);
    });
    EXPECT_EQ(std::count(sound.heard.begin(), sound.heard.end(), "shopkeeper_arrives"), 1);
}

TEST_F(FeedbackTest, the_start_screen_shows_the_controls_below_jouer) {
    at_frame(0, [&] {
        EXPECT_EQ(screen_at(640, 305), (Color{0, 150, 0})) << "JOUER itself is not covered";
        EXPECT_EQ(screen_at(640, 419), (Color{0, 150, 0}));
        EXPECT_EQ(screen_at(640, 433), MENU);
        EXPECT_TRUE(veiled(screen_at(640, 450), MENU, 130)) << "a dark panel below";
        EXPECT_GT(count_on_screen({300, 456, 680, 120}, {255, 255, 255}), 500) << "four lines of controls";
        EXPECT_GT(count_on_screen({300, 576, 680, 30}, {255, 255, 255}), 100) << "and the gamepad's";
        EXPECT_TRUE(veiled(screen_at(640, 610), MENU, 130)) << "on the panel";
    });
    press_left(1, 640, 360);
    at_frame(1, [&] { EXPECT_EQ(screen_at(640, 450), GAME) << "gone with the start screen"; });
    launch(2);
}

// Bound anew (from the options, over the start screen), the card names the new keys at once.
TEST_F(FeedbackTest, the_controls_card_follows_the_bindings_at_once) {
    Rect const first_line{300, 456, 680, 24};
    int before = 0;
    at_frame(0, [&] {
        before = count_on_screen(first_line, {255, 255, 255});
        EXPECT_GT(before, 100);
        Settings settings = session().settings();
        settings.bindings.bind(Action::Up, SDLK_i);
        settings.bindings.bind(Action::Up, SDLK_o);
        session().change_settings(settings);
    });
    at_frame(1, [&] {
        int const after = count_on_screen(first_line, {255, 255, 255});
        EXPECT_GT(after, 100);
        EXPECT_NE(after, before) << "\"O BAS OU I S\" in place of \"HAUT BAS OU W S\"";
    });
    launch(2);
}

// On a touch screen the start screen shows the strip a thumb steers in, and the controls in
// touches, in letters larger than the keys' for a phone's small picture.
TEST_F(FeedbackTest, a_touch_screen_shows_the_steering_strip_and_touch_controls_in_larger_letters) {
    // How tall the card's first line is: the rows of white letters above where the keys'
    // second line begins.
    auto first_line_height = [&] {
        int rows = 0;
        for (int y = 446; y < 486; ++y)
            rows += count_on_screen({200, y, 880, 1}, {255, 255, 255}, 30) >= 3 ? 1 : 0;
        return rows;
    };
    int keys = 0;
    at_frame(0, [&] {
        keys = first_line_height();
        EXPECT_EQ(screen_at(100, 100), MENU) << "no strip for keys";
        platform().set_touch_screen(true);
    });
    at_frame(1, [&] {
        Color const lit = screen_at(100, 100);
        EXPECT_GT(lit.r, MENU.r + 20) << "the strip, lighter";
        EXPECT_EQ(screen_at(300, 100), MENU) << "only the left fifth";
        EXPECT_GT(first_line_height(), keys + 3) << "larger letters than the keys' " << keys;
    });
    launch(2);
}

TEST_F(FeedbackTest, the_fire_flashes_when_it_blocks_a_shot) {
    at_frame(0, [&] {
        EXPECT_EQ(count<WizardProjectileEntity>(), 0u);
        Color const centre = screen_at(1069, 360);
        EXPECT_GT(centre.b, 180) << "a cold white flash over the orange fire";
        EXPECT_GT(std::min({centre.r, centre.g, centre.b}), 200) << "bright enough to read at a glance";
    });
    // A tenth of a second and more in, the ring has run out past the fire's edges.
    at_frame(10, [&] {
        for (auto const& [x, y] :
             {std::pair{1069 + 92, 360}, std::pair{1069, 360 - 92}, std::pair{1069 - 92, 360}}) {
            Color const ring = screen_at(x, y);
            EXPECT_GT(ring.b, 150) << "the ring at (" << x << ", " << y << ")";
            EXPECT_GT(ring.b, ring.r);
        }
    });
    at_frame(30, [&] { EXPECT_EQ(screen_at(1069, 360), FIRE); });
    run_with_feedback(31, [&] {
        world().spawn_entity(make<FireEntity>(1024, 315));
        world().spawn_entity(make<WizardProjectileEntity>(1000, 340));
    });
    EXPECT_TRUE(sound.has("shot_blocked"));
}

// Softened, the block still shows over the fire, without a bright white flash.
TEST_F(FeedbackTest, soft_flashes_show_the_block_without_a_bright_flash) {
    at_frame(0, [&] {
        Color const centre = screen_at(1069, 360);
        EXPECT_NE(centre, FIRE) << "the block still shows";
        EXPECT_LT(std::min({centre.r, centre.g, centre.b}), 120) << "nothing near white";
    });
    at_frame(30, [&] { EXPECT_EQ(screen_at(1069, 360), FIRE); });
    run_with_feedback(31, [&] {
        layer->set_soften_flashes(true);
        world().spawn_entity(make<FireEntity>(1024, 315));
        world().spawn_entity(make<WizardProjectileEntity>(1000, 340));
    });
    EXPECT_TRUE(sound.has("shot_blocked"));
}

// The buy button for piercing lies at (535, 160), 210 × 100. A point of it away from its
// words, with the pointer away, over it, and pressing on it (held: nothing is bought).
// A point on each of the shop's buttons, off its label, and one just beside it on the panel.
struct ShopButtonCase {
    char const* name;
    int x;
    int y;
    int beside_x;

    friend void PrintTo(ShopButtonCase const& test, std::ostream* out) { *out << test.name; }
};

class ShopButtonLookTest : public FeedbackTest, public ::testing::WithParamInterface<ShopButtonCase> {};

TEST_P(ShopButtonLookTest, a_shop_button_brightens_under_the_pointer_and_darkens_while_pressed) {
    int const x = GetParam().x;
    int const y = GetParam().y;
    enum class Pointer { Away, Over, Pressing };
    struct Case {
        Pointer pointer;
        int frame;
    };
    std::vector<Case> const cases{
        {Pointer::Away, 3}, {Pointer::Over, 6}, {Pointer::Pressing, 9}, {Pointer::Away, 12}};
    auto sum = [](Color c) { return c.r + c.g + c.b; };
    std::optional<Color> bare;
    at_frame(1, [&] { bare = screen_at(x, y); });
    for (auto const& c : cases) {
        if (c.pointer == Pointer::Away)
            platform().move_pointer(c.frame - 1, 100, 650);
        else if (c.pointer == Pointer::Over)
            platform().move_pointer(c.frame - 1, x, y);
        else
            press_left(c.frame - 1, x, y);
        if (c.pointer == Pointer::Pressing)
            release_left(c.frame + 1, 100, 650);
        at_frame(c.frame, [&, c] {
            ASSERT_TRUE(bare);
            Color const seen = screen_at(x, y);
            if (c.pointer == Pointer::Away)
                EXPECT_EQ(seen, *bare) << "frame " << c.frame;
            else if (c.pointer == Pointer::Over)
                EXPECT_GT(sum(seen), sum(*bare) + 60) << "brighter under the pointer";
            else
                EXPECT_LT(sum(seen) + 40, sum(*bare)) << "darker while pressed";
            EXPECT_EQ(screen_at(GetParam().beside_x, y), PANEL) << "only the button";
        });
    }
    run_with_feedback(13, [&] {
        auto fire = make<FireEntity>(1024, 315);
        world().spawn_entity(fire);
        world().spawn_entity(make<PowerupMenu>(fire->powers));
    });
    EXPECT_FALSE(sound.has("purchase"));
    EXPECT_FALSE(sound.has("purchase_refused"));
    EXPECT_EQ(count<PowerupMenu>(), 1u) << "a release away from the button presses nothing";
}

// The buy button for piercing lies at (535, 160), 210 × 100; FERMER at (560, 580), 160 × 50.
INSTANTIATE_TEST_SUITE_P(Shop, ShopButtonLookTest,
                         ::testing::Values(ShopButtonCase{"buy", 545, 250, 532},
                                           ShopButtonCase{"close", 570, 590, 555}));

struct PurchaseCase {
    std::string name;
    int enemies;
    std::string sound;
    std::function<bool(Color)> looks;

    friend void PrintTo(PurchaseCase const& test, std::ostream* out) { *out << test.name; }
};

class FeedbackPurchaseTest : public FeedbackTest, public ::testing::WithParamInterface<PurchaseCase> {};

// The buy button for piercing lies at (535, 160), 210 × 100; the flash spills 6 pixels
// around it onto the panel.
TEST_P(FeedbackPurchaseTest, a_click_on_a_buy_button_flashes_around_it) {
    at_frame(3, [&] { EXPECT_TRUE(GetParam().looks(screen_at(532, 210))); });
    at_frame(30, [&] { EXPECT_EQ(screen_at(532, 210), PANEL); });
    click(2, 640, 210);
    run_with_feedback(31, [&] {
        auto fire = make<FireEntity>(1024, 315);
        world().spawn_entity(fire);
        enemy = GetParam().enemies;
        world().spawn_entity(make<PowerupMenu>(fire->powers));
    });
    EXPECT_TRUE(sound.has(GetParam().sound));
}

INSTANTIATE_TEST_SUITE_P(Shop, FeedbackPurchaseTest,
                         ::testing::Values(PurchaseCase{"bought", 100, "purchase",
                                                        [](Color c) { return c.r > 180 && c.g > 180; }},
                                           PurchaseCase{"refused", 0, "purchase_refused",
                                                        [](Color c) { return c.r > 150 && c.g < 90; }}),
                         [](auto const& info) { return info.param.name; });

TEST(FeedbackSeedTest, effects_draw_from_a_generator_of_their_own_seeded_by_the_run) {
    testing::TemporaryAssetRoot assets;
    testing::write_game_pictures(assets);
    LogCapture quiet;
    // The pixels of a burst a few frames after a kill: its sparks have flown by then.
    auto burst = [](std::uint64_t seed) {
        Game game(std::make_unique<ScriptedPlatform>(), std::make_unique<SystemRandom>(seed));
        game.initialize_game();
        Feedback layer;
        auto coin = make<ClassicCoinEntity>(300, 300);
        auto& own = static_cast<SystemRandom&>(game.random());
        SystemRandom const before = own;
        tell(&GameListener::coin_hit, *coin, 1);
        EXPECT_EQ(own.next(), SystemRandom(before).next()) << "the game's generator has not moved";
        game.delta_time = 0.1;
        for (int frame = 0; frame < 3; ++frame)
            game.ticking->run_ticks(TickOrder::PRE_RENDER);
        std::vector<Color> pixels;
        for (auto const& sprite : game.renderer->group(RenderingGroup::DEFAULT).sprites())
            if (sprite->layer == WorldEffects::layer)
                for (int y = 0; y < sprite->image->height(); ++y)
                    for (int x = 0; x < sprite->image->width(); ++x)
                        pixels.push_back(sprite->image->pixel(x, y));
        return pixels;
    };
    auto const seven = burst(7);
    EXPECT_FALSE(seven.empty());
    EXPECT_EQ(burst(7), seven) << "a replay shows the same sparks";
    EXPECT_NE(burst(8), seven);
}

// What a whole scripted game leaves behind.
struct Played {
    std::vector<std::string> log;
    std::vector<std::pair<int, int>> draws;
    std::vector<std::string> heard;
    int frames = 0;
};

constexpr int script_frames = 2400;

// A player who reacts to the screen, so that a game reaches everything the feedback shows
// whatever the draws: a pause on the start screen, the pointer over JOUER and a click on
// it, Space held with every coin in the fire's lane; the waiting shopkeeper clicked, both
// offers tried and the shop closed; between two waves a wizard put at its line with Space
// let go, so that its shots meet the fire; a pause and M twice; enemies given once so that a purchase goes
// through; from frame 1500 the fire out of the lane until a loss, then the pointer over
// REJOUER and a restart. Its own state only changes on what the game shows, so with the same
// game it plays the same.
class ScriptedPlayer {
public:
    explicit ScriptedPlayer(ScriptedPlatform& platform) : m_platform(platform) {
        tap(2, SDLK_ESCAPE);
        tap(4, SDLK_ESCAPE);
        m_platform.move_pointer(6, 640, 360);
        click(10, 640, 360);
        m_platform.queue_event(12, Event::key_press(SDLK_SPACE));
        tap(700, SDLK_ESCAPE);
        tap(730, SDLK_ESCAPE);
        tap(800, SDLK_m);
        tap(900, SDLK_m);
    }

    // After frame `frame` was drawn: input for the next ones.
    void react(WorldSystem& world, int frame) {
        int const next = frame + 1;
        if (frame == 300)
            enemy += 100;
        for (auto const& shopkeeper : world.get_entities<ZubrikBoss>())
            if (shopkeeper->phase == 1 && shopkeeper->click_timer && next > m_busy_until) {
                click(next, 564, 360);
                m_busy_until = next + 5;
            }
        if (world.count_entities(typeid(PowerupMenu)) > 0) {
            if (m_shop_seen < 0)
                m_shop_seen = frame;
            if (frame == m_shop_seen + 10)
                click(next, 640, 210);
            if (frame == m_shop_seen + 20)
                click(next, 640, 430);
            if (frame == m_shop_seen + 30)
                click(next, 640, 605);
        } else {
            m_shop_seen = -1;
        }
        // Between two waves Space is let go, and once the dragons in flight have gone a wizard
        // is put at its line: its shots meet the fire. Space is held again after its shots.
        bool const between_waves = world.count_entities(typeid(ClassicCoinEntity)) == 0 &&
                                   world.count_entities(typeid(WizardCoinEntity)) == 0 &&
                                   world.count_entities(typeid(ZubrikBoss)) == 0;
        if (frame > 900 && m_let_go_at < 0 && !game_over && between_waves) {
            m_platform.queue_event(next, Event::key_release(SDLK_SPACE));
            m_let_go_at = frame;
        }
        if (frame == m_let_go_at + 60) {
            if (between_waves)
                world.spawn_entity(make<WizardCoinEntity>(WizardCoinEntity::shooting_line, 330));
            m_platform.queue_event(next + (between_waves ? 100 : 0), Event::key_press(SDLK_SPACE));
        }
        if (frame == 1500)
            m_platform.queue_event(next, Event::key_press(SDLK_UP));
        if (game_over && m_lost_at < 0) {
            m_lost_at = frame;
            m_platform.move_pointer(frame + 20, 640, 500);
            click(frame + 50, 640, 500);
        }
    }

private:
    void click(int frame, int x, int y) {
        m_platform.move_pointer(frame, x, y);
        m_platform.queue_event(frame, Event::mouse_press(MouseButton::Left, x, y));
        m_platform.queue_event(frame + 1, Event::mouse_release(MouseButton::Left, x, y));
    }
    void tap(int frame, Key key) {
        m_platform.queue_event(frame, Event::key_press(key));
        m_platform.queue_event(frame + 1, Event::key_release(key));
    }

    ScriptedPlatform& m_platform;
    int m_busy_until = -1;
    int m_shop_seen = -1;
    int m_let_go_at = -1;
    int m_lost_at = -1;
};

// The real game from its start screen, frames of 32 ms, with the scripted player;
// `after_frame` runs after each frame has been drawn.
Played play_script(LaunchOptions options, std::function<void(Game&, ScriptedPlatform&, int)> after_frame = {},
                   bool soften_flashes = false) {
    testing::TemporaryAssetRoot assets;
    testing::write_game_pictures(assets);
    fonts::FontModule fonts;
    PowerupMenu::ClassConstants constants;
    LogCapture capture;
    reset_game_state();
    Entity::next_id = 0;
    RecordingSound sound;

    auto platform_owner = std::make_unique<ScriptedPlatform>();
    auto random_owner = std::make_unique<ScriptedRandom>();
    auto& platform = *platform_owner;
    auto& random = *random_owner;
    std::mt19937 numbers(20240611);
    random.set_fallback([&numbers](int low, int high) {
        if (low == 258 && high == 503)
            return 330; // every coin in the fire's lane
        return std::uniform_int_distribution<int>(low, high)(numbers);
    });
    platform.set_default_frame_ms(32);
    platform.close_after(script_frames);
    ScriptedPlayer player(platform);
    Game game(std::move(platform_owner), std::move(random_owner));
    RefPtr<TickEntry> probe;
    game.on_start([&] {
        probe = game.ticking->add_tick_function(
            [&] {
                int const frame = platform.frames_started() - 1;
                if (after_frame)
                    after_frame(game, platform, frame);
                player.react(*game.world, frame);
            },
            TickOrder::POST_RENDER);
    });
    set_up_game();
    std::optional<Feedback> layer;
    if (options.feedback) {
        layer.emplace(&sound);
        layer->set_soften_flashes(soften_flashes);
    }
    game.start();
    layer.reset();
    Played played{capture.lines, random.requests(), sound.heard, platform.frames_started()};
    reset_game_state();
    return played;
}

// The proof that the feedback stays outside the rules: the same input gives the same lines,
// the same entities (their numbers are in the lines) and the same draws, with it and without.
TEST(FeedbackRulesTest, the_game_plays_the_same_with_the_feedback_and_without) {
    auto const bare = play_script({.feedback = false});
    auto const dressed = play_script({.feedback = true});
    EXPECT_TRUE(bare.heard.empty());
    EXPECT_EQ(dressed.log, bare.log);
    EXPECT_EQ(dressed.draws, bare.draws);
    // The script reaches what the feedback shows, or the comparison proves little.
    for (char const* name :
         {"button", "new_wave", "coin_hit_gold", "coin_hit_wizard", "wizard_shot", "shot_blocked",
          "shopkeeper_arrives", "shop_open", "purchase", "purchase_refused", "shop_close", "mute", "loss"})
        EXPECT_NE(std::find(dressed.heard.begin(), dressed.heard.end(), name), dressed.heard.end()) << name;
    EXPECT_EQ(std::count(dressed.heard.begin(), dressed.heard.end(), "button"), 2) << "a start and a restart";
}

// Soft flashes change what is drawn, never the game.
TEST(FeedbackRulesTest, the_game_plays_the_same_with_soft_flashes) {
    auto const bare = play_script({.feedback = false});
    auto const soft = play_script({.feedback = true}, {}, true);
    EXPECT_EQ(soft.log, bare.log);
    EXPECT_EQ(soft.draws, bare.draws);
    for (char const* name : {"coin_hit_gold", "shot_blocked", "purchase", "loss"})
        EXPECT_NE(std::find(soft.heard.begin(), soft.heard.end(), name), soft.heard.end()) << name;
}

// Every frame of a whole game with the effects, banners, pause overlay and hover on: the
// window holds exactly what a full repaint gives, and every pixel that changed was shown.
TEST(FeedbackRulesTest, partial_repaints_match_full_repaints_with_every_effect_on) {
    std::string failure;
    int partial_frames = 0;
    int frames_with_effects = 0;
    int paused_frames = 0;
    auto const expected = Surface::create(1280, 720);
    auto const previous = Surface::create(1280, 720);
    FullRepaint full_repaint;
    auto const played =
        play_script({.feedback = true}, [&](Game& game, ScriptedPlatform& platform, int frame) {
            if (!failure.empty())
                return;
            auto& renderer = *game.renderer;
            Surface& screen = platform.screen();
            full_repaint.paint(*expected, renderer);
            if (auto const difference = first_difference(screen, *expected); !difference.empty())
                failure = "frame " + std::to_string(frame) + " differs from a full repaint " + difference;
            paused_frames += game.time_factor == 0 ? 1 : 0;
            bool effects = false;
            for (auto const& sprite : renderer.group(RenderingGroup::DEFAULT).sprites())
                effects = effects || sprite->layer == WorldEffects::layer;
            for (auto const& sprite : renderer.group(RenderingGroup::UI).sprites())
                effects = effects || (sprite->layer >= Overlays::hud_layer && sprite->image->width() > 0);
            frames_with_effects += effects ? 1 : 0;

            auto const& shown = platform.last_presented();
            if (shown != std::vector<Rect>{screen.rect()}) {
                ++partial_frames;
                SDL_LockSurface(screen.sdl());
                SDL_LockSurface(previous->sdl());
                std::vector<std::pair<int, int>> shown_columns;
                for (int y = 0; y < 720 && failure.empty(); ++y) {
                    auto const* now = static_cast<Uint32 const*>(screen.sdl()->pixels) + y * 1280;
                    auto const* before = static_cast<Uint32 const*>(previous->sdl()->pixels) + y * 1280;
                    if (std::memcmp(now, before, 1280 * 4) == 0)
                        continue;
                    shown_columns.clear();
                    for (auto const& area : shown)
                        if (area.y <= y && y < area.bottom())
                            shown_columns.emplace_back(std::clamp(area.x, 0, 1280),
                                                       std::clamp(area.right(), 0, 1280));
                    std::sort(shown_columns.begin(), shown_columns.end());
                    shown_columns.emplace_back(1280, 1280);
                    // Between the shown spans nothing may have changed.
                    int from = 0;
                    for (auto const& [left, right] : shown_columns) {
                        if (left > from && std::memcmp(now + from, before + from,
                                                       static_cast<std::size_t>(left - from) * 4) != 0) {
                            failure = "frame " + std::to_string(frame) + " changed row " + std::to_string(y) +
                                      " between x " + std::to_string(from) + " and " + std::to_string(left) +
                                      " without showing it";
                            break;
                        }
                        from = std::max(from, right);
                    }
                }
                SDL_UnlockSurface(previous->sdl());
                SDL_UnlockSurface(screen.sdl());
            }
            previous->copy_area(screen, screen.rect(), 0, 0);
        });
    EXPECT_EQ(failure, "");
    EXPECT_GT(partial_frames, played.frames / 2) << "the partial way must be the common one";
    EXPECT_GT(frames_with_effects, played.frames / 4);
    EXPECT_GT(paused_frames, 20);
}

} // namespace
} // namespace vorlix
