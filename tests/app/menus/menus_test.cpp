#include "app/menus/menus.h"

#include "app/best_scores.h"
#include "app/feedback/sound_cues.h"
#include "app/menus/options_screen.h"
#include "app/menus/records_screen.h"
#include "engine/platform/replay/replay.h"
#include "engine/platform/replay/replay_platform.h"
#include "engine/systems/event.h"
#include "game/coins.h"
#include "game/controls.h"
#include "game/fire.h"
#include "game/shopkeeper.h"
#include "support/error_stream.h"
#include "support/gameplay.h"
#include "support/pictures.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <span>

namespace vorlix {
namespace {

using testing::GameplayFixture;

constexpr Rect options_button{475, 640, 330, 56};

std::string test_name(char const* words) {
    std::string name;
    for (char c : std::string(words))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

constexpr Rect start_button{440, 300, 401, 121};
constexpr Rect restart_button{440, 440, 401, 121};
// A shell button alone under REJOUER.
constexpr Rect records_button{475, 580, 330, 56};

// A shell screen that records what the menus asked of it.
class ProbeScreen final : public ShellScreen {
public:
    explicit ProbeScreen(Menus& menus) : m_menus(menus) {}

    std::vector<MenuItem> items() override {
        return {
            {{100, 100, 200, 50}, [this] { pressed.push_back("first"); }},
            {{100, 200, 200, 50},
             [this] { pressed.push_back("second"); },
             [this](int step) { value += step; }},
        };
    }
    void back() override {
        ++backs;
        m_menus.close(*this);
    }

    std::vector<std::string> pressed;
    int value = 0;
    int backs = 0;

private:
    Menus& m_menus;
};

class MenusTest : public GameplayFixture {
protected:
    MenusTest() {
        random().set_fallback([](int low, int) { return low; });
    }
    // The start screen with one shell button under JOUER that opens a probe screen.
    void launch_with_screen(int frames) {
        the_game().on_start([this] {
            auto* menus = session().menus();
            ASSERT_NE(menus, nullptr);
            menus->add_button(MenuPlace::StartScreen, "OPTIONS", [this, menus] {
                ++opened;
                screen = std::make_shared<ProbeScreen>(*menus);
                menus->open(screen);
            });
        });
        launch(frames, {.feedback = false, .menus = true});
    }
    bool playing() { return count<FireEntity>() == 1; }

    int opened = 0;
    std::shared_ptr<ProbeScreen> screen;
    RefPtr<TickEntry> coin_at;
};

// Where the focus stands after a few keys on the start screen, whose items are JOUER and
// the shell's OPTIONS under it. The first key only shows the focus.
struct FocusCase {
    char const* name;
    std::vector<Key> keys;
    bool shown;
    bool on_options;
};

class FocusTest : public MenusTest, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(FocusTest, keys_move_the_focus_between_the_items_of_the_start_screen) {
    auto const& test = GetParam();
    for (std::size_t k = 0; k < test.keys.size(); ++k)
        tap_key(2 + static_cast<int>(k), test.keys[k]);
    at_frame(8, [&] {
        auto* menus = session().menus();
        EXPECT_EQ(menus->focus_shown(), test.shown);
        EXPECT_EQ(menus->focused_area(), (test.on_options ? options_button : start_button));
        EXPECT_FALSE(playing());
        EXPECT_EQ(opened, 0);
    });
    // The mouse hides the focus and leaves it where it was.
    platform().move_pointer(9, 5, 5);
    at_frame(9, [&] {
        EXPECT_FALSE(session().menus()->focus_shown());
        EXPECT_EQ(session().menus()->focused_area(), (test.on_options ? options_button : start_button));
    });
    launch_with_screen(10);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FocusTest,
    ::testing::Values(FocusCase{"nothing pressed", {}, false, false},
                      FocusCase{"the first Down shows JOUER", {SDLK_DOWN}, true, false},
                      FocusCase{"a second Down goes to OPTIONS", {SDLK_DOWN, SDLK_DOWN}, true, true},
                      FocusCase{
                          "Down past the last comes round", {SDLK_DOWN, SDLK_DOWN, SDLK_DOWN}, true, false},
                      FocusCase{"Up from the first goes to the last", {SDLK_UP, SDLK_UP}, true, true},
                      FocusCase{"Right goes along the row", {SDLK_DOWN, SDLK_RIGHT}, true, true},
                      FocusCase{"Left comes back", {SDLK_DOWN, SDLK_RIGHT, SDLK_LEFT}, true, false},
                      FocusCase{"Escape pauses and leaves it alone", {SDLK_DOWN, SDLK_ESCAPE}, true, false}),
    [](auto const& info) { return test_name(info.param.name); });

// Enter, Space and the pad's keys press what has the focus; the shell's own button opens
// its screen and the rules see nothing of it.
TEST_F(MenusTest, a_shell_button_pressed_by_key_or_click_opens_its_screen_and_the_rules_see_none_of_it) {
    tap_key(2, SDLK_DOWN);
    tap_key(3, SDLK_DOWN);
    tap_key(4, SDLK_RETURN);
    at_frame(5, [&] {
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(session().menus()->top(), screen.get());
    });
    // A click on JOUER's place while the screen is open starts nothing; Down and Return go
    // to the screen's items; Right adjusts the focused one.
    tap(6, 640, 360);
    tap_key(7, SDLK_DOWN);
    tap_key(8, SDLK_RIGHT);
    tap_key(9, SDLK_RETURN);
    at_frame(10, [&] {
        EXPECT_FALSE(playing());
        EXPECT_EQ(screen->pressed, std::vector<std::string>{"second"});
        EXPECT_EQ(screen->value, 1);
    });
    // Escape closes the screen without pausing the rules; the pad's B does the same.
    tap_key(11, SDLK_ESCAPE);
    at_frame(11, [&] {
        EXPECT_EQ(screen->backs, 1);
        EXPECT_EQ(session().menus()->top(), nullptr);
        EXPECT_NE(the_game().time_factor, 0);
    });
    // A click on the shell button opens it again; B closes it.
    tap(13, 640, 660);
    tap_key(15, back_key);
    at_frame(15, [&] {
        EXPECT_EQ(opened, 2);
        EXPECT_EQ(screen->backs, 1) << "a new screen was opened by the click";
        EXPECT_EQ(session().menus()->top(), nullptr);
    });
    // Back on the start screen the focus is on the button that opened the screen: Space
    // opens it again. Once closed, Left goes to JOUER and Space plays.
    tap_key(17, SDLK_SPACE);
    at_frame(17, [&] { EXPECT_EQ(opened, 3); });
    tap_key(18, SDLK_ESCAPE);
    tap_key(19, SDLK_LEFT);
    tap_key(20, SDLK_SPACE);
    at_frame(21, [&] {
        EXPECT_EQ(opened, 3);
        EXPECT_TRUE(playing());
    });
    launch_with_screen(22);
}

} // namespace

// A run from the start screen to the second game and its lines, played once by the mouse
// and once by keys: the rules must tell exactly the same, and the recordings of both runs
// (what the rules were given) must hold the same clicks.
struct MenuRun {
    std::vector<std::string> lines;
    std::vector<ReplayFrame> frames;
};

// Plays on `owned` from the start screen for 200 frames; a coin sent at frame 60 ends the
// first game.
MenuRun play(std::unique_ptr<Platform> owned, bool menus) {
    testing::TemporaryAssetRoot assets;
    testing::write_game_pictures(assets);
    LogCapture log;
    Session session(std::move(owned), std::make_unique<SystemRandom>(4242), SessionOptions{.fps_cap = 0});
    Game& game = session.game();
    MenuRun run;
    game.on_frame_end = [&](std::span<Event const> events, std::uint64_t ms) {
        run.frames.push_back({static_cast<std::uint32_t>(ms), {events.begin(), events.end()}});
    };
    RefPtr<TickEntry> loser;
    game.on_start([&] {
        loser = game.ticking->add_tick_function(
            [&] {
                if (run.frames.size() != 60)
                    return;
                game.world->spawn_entity(make<ClassicCoinEntity>(1280, 300));
            },
            TickOrder::POST_RENDER);
    });
    session.launch({.feedback = false, .menus = menus});
    run.lines = log.lines;
    return run;
}

// JOUER at frame 3 and, after the loss, REJOUER at frame 150: by clicks or by Return.
MenuRun play_through(bool by_keys) {
    auto platform = std::make_unique<ScriptedPlatform>();
    auto press = [&](int frame, Rect area) {
        if (by_keys) {
            platform->queue_event(frame, Event::key_press(SDLK_RETURN));
            platform->queue_event(frame, Event::key_release(SDLK_RETURN));
            return;
        }
        int const x = area.x + area.w / 2;
        int const y = area.y + area.h / 2;
        platform->queue_event(frame, Event::mouse_motion(x, y));
        platform->queue_event(frame, Event::mouse_press(MouseButton::Left, x, y));
        platform->queue_event(frame, Event::mouse_release(MouseButton::Left, x, y));
    };
    press(3, start_button);
    press(150, restart_button);
    platform->close_after(200);
    return play(std::move(platform), true);
}

TEST(MenusRunTest, enter_plays_a_whole_game_to_the_next_exactly_as_clicks_do) {
    auto const by_mouse = play_through(false);
    auto const by_keys = play_through(true);
    EXPECT_EQ(by_keys.lines, by_mouse.lines);
    ASSERT_EQ(by_keys.frames.size(), by_mouse.frames.size());
    // The rules met the same clicks: the Return key itself never reached them.
    for (std::size_t i = 0; i < by_keys.frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(by_keys.frames[i], by_mouse.frames[i]);
    }
    // Both games were played: two starts.
    auto const starts =
        std::count_if(by_keys.lines.begin(), by_keys.lines.end(),
                      [](std::string const& line) { return line.find("FireEntity") != std::string::npos; });
    EXPECT_GE(starts, 2);
}

// A run recorded with the menus plays back without them (as a replay does) to the same
// lines.
TEST(MenusRunTest, a_run_driven_by_keys_replays_the_same_without_the_menus) {
    auto const recorded = play_through(true);
    Replay replay;
    replay.seed = 4242;
    replay.frames = recorded.frames;
    auto const replayed =
        play(std::make_unique<ReplayPlatform>(std::make_unique<ScriptedPlatform>(), replay, false), false);
    EXPECT_EQ(replayed.lines, recorded.lines);
    EXPECT_EQ(replayed.frames.size(), recorded.frames.size());
}

// Turning away in play is the Escape it stands for, pressed in that frame: the recording
// holds the very frames a pressed Escape makes, and plays back without the menus to the same
// lines.
TEST(MenusRunTest, turning_away_is_recorded_as_an_escape_and_replays_the_same_without_the_menus) {
    auto run = [](bool turned_away) {
        auto platform = std::make_unique<ScriptedPlatform>();
        auto escape = [&](int frame) {
            platform->queue_event(frame, Event::key_press(SDLK_ESCAPE));
            platform->queue_event(frame, Event::key_release(SDLK_ESCAPE));
        };
        platform->queue_event(3, Event::key_press(SDLK_RETURN));
        platform->queue_event(3, Event::key_release(SDLK_RETURN));
        if (turned_away)
            platform->turn_away(30);
        else
            escape(30);
        // Back, the player resumes.
        escape(45);
        platform->close_after(200);
        return play(std::move(platform), true);
    };
    auto const away = run(true);
    auto const escaped = run(false);
    EXPECT_EQ(away.lines, escaped.lines);
    ASSERT_EQ(away.frames.size(), escaped.frames.size());
    for (std::size_t i = 0; i < away.frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(away.frames[i], escaped.frames[i]);
    }
    Replay replay;
    replay.seed = 4242;
    replay.frames = away.frames;
    auto const replayed =
        play(std::make_unique<ReplayPlatform>(std::make_unique<ScriptedPlatform>(), replay, false), false);
    EXPECT_EQ(replayed.lines, away.lines);
}

namespace {

// The shop and the shopkeeper, in a running game without screens.
class MenusInPlayTest : public GameplayFixture {
protected:
    // The fire and the shopkeeper; each tick lasts a quarter second.
    void visit(int frames) {
        platform().set_default_frame_ms(250);
        run(frames, [this] {
            the_game().delta_time = 0.25;
            menus.emplace();
            fire = world().spawn_entity(make<FireEntity>(1024, 315));
            world().spawn_entity(make<ZubrikBoss>());
        });
    }
    // Runs `act` in the first frame the shopkeeper waits for his click.
    void when_waiting(std::function<void(int frame, Rect area)> act) {
        each_frame([this, act](int frame) {
            auto boss = ZubrikBoss::waiting_for_click();
            if (!boss || waited)
                return;
            waited = frame;
            act(frame, boss->sprite->rect);
        });
    }
    ~MenusInPlayTest() override { menus.reset(); }

    std::optional<Menus> menus;
    RefPtr<FireEntity> fire;
    std::optional<int> waited;
};

TEST_F(MenusInPlayTest, enter_calls_the_waiting_shopkeeper_and_other_keys_still_play) {
    std::optional<int> opened;
    when_waiting([&](int frame, Rect) {
        // Up still steers while he waits; Enter calls him.
        platform().queue_event(frame + 1, Event::key_press(SDLK_UP));
        platform().queue_event(frame + 2, Event::key_press(SDLK_RETURN));
    });
    each_frame([&](int frame) {
        if (!opened && count<PowerupMenu>() == 1)
            opened = frame;
    });
    visit(60);
    ASSERT_TRUE(waited) << "the shopkeeper never waited";
    ASSERT_TRUE(opened) << "Enter did not open the shop";
    EXPECT_EQ(*opened, *waited + 2);
    EXPECT_LT(fire->position().y, 315) << "Up no longer steered while he waited";
}

// In the shop, Up, Down and Return press its buttons (the two offers, then FERMER) as
// clicks on them do; Space shoots as in play and presses nothing.
struct ShopCase {
    char const* name;
    std::vector<Key> keys;
    // The button clicked instead when no keys: 0 and 1 the offers, 2 FERMER.
    int clicked;
    int coins_pierced;
    double fire_rate;
    bool open;
};

class ShopKeysTest : public MenusInPlayTest, public ::testing::WithParamInterface<ShopCase> {};

TEST_P(ShopKeysTest, keys_press_the_shops_buttons_as_clicks_do) {
    auto const& test = GetParam();
    RefPtr<PowerupMenu> shop;
    for (std::size_t k = 0; k < test.keys.size(); ++k)
        tap_key(2 + static_cast<int>(k), test.keys[k]);
    if (test.keys.empty()) {
        at_frame(1, [&] {
            RefPtr<ButtonBase> buttons[] = {shop->coins_pierced_upgrade_buy_button,
                                            shop->fire_rate_upgrade_buy_button, shop->close_button};
            auto const& button = *buttons[test.clicked];
            tap(2, static_cast<int>(button.position().x + button.size().x / 2),
                static_cast<int>(button.position().y + button.size().y / 2));
        });
    }
    platform().set_default_frame_ms(16);
    run(10, [&] {
        menus.emplace();
        enemy = 100;
        fire = world().spawn_entity(make<FireEntity>(1024, 315));
        shop = world().spawn_entity(make<PowerupMenu>(fire->powers));
    });
    EXPECT_EQ(fire->powers->coins_pierced, test.coins_pierced);
    EXPECT_DOUBLE_EQ(fire->powers->fire_rate, test.fire_rate);
    EXPECT_EQ(count<PowerupMenu>(), test.open ? 1u : 0u);
}

int const bought_pierce = Powers{}.next_coins_pierced_upgrade().new_value;
double const bought_rate = Powers{}.next_fire_rate_upgrade().new_value;

INSTANTIATE_TEST_SUITE_P(
    Cases, ShopKeysTest,
    ::testing::Values(
        ShopCase{"click on the first offer", {}, 0, bought_pierce, 1, true},
        ShopCase{"Return on the first offer", {SDLK_RETURN}, 0, bought_pierce, 1, true},
        ShopCase{"click on the second offer", {}, 1, 1, bought_rate, true},
        ShopCase{
            "Down, Down, Return on the second", {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN}, 0, 1, bought_rate, true},
        ShopCase{"click on FERMER", {}, 2, 1, 1, false},
        ShopCase{"Up, Up, Return on FERMER", {SDLK_UP, SDLK_UP, SDLK_RETURN}, 0, 1, 1, false},
        ShopCase{"Space does not press", {SDLK_SPACE}, 0, 1, 1, true}),
    [](auto const& info) { return test_name(info.param.name); });

// In the shop Escape would close it (and the next wave would come while the player is
// away): turning away leaves it open and the game running, with nothing left to get through.
// The waiting shopkeeper's game pauses.
TEST_F(MenusInPlayTest, turning_away_leaves_the_shop_open_and_the_game_running) {
    platform().turn_away(3);
    run(6, [&] {
        menus.emplace();
        fire = world().spawn_entity(make<FireEntity>(1024, 315));
        world().spawn_entity(make<PowerupMenu>(fire->powers));
    });
    EXPECT_EQ(count<PowerupMenu>(), 1u);
    EXPECT_NE(the_game().time_factor, 0);
}

TEST_F(MenusInPlayTest, turning_away_while_the_shopkeeper_waits_pauses) {
    when_waiting([&](int frame, Rect) { platform().turn_away(frame + 1); });
    visit(60);
    ASSERT_TRUE(waited) << "the shopkeeper never waited";
    EXPECT_EQ(the_game().time_factor, 0);
}

// The game-over screen, reached by keys (the focus shows) with a shell button beside
// REJOUER: a player still steering at the loss must not land on it.
struct LossKeysCase {
    char const* name;
    // Frames from the loss; a negative press comes before it, held through it.
    int press;
    int release;
    bool on_restart;
};

class LossKeysTest : public MenusTest, public ::testing::WithParamInterface<LossKeysCase> {};

TEST_P(LossKeysTest, keys_of_play_at_the_loss_leave_the_frame_on_rejouer) {
    auto const& test = GetParam();
    int records = 0;
    std::optional<int> lost;
    int const enter_at = 60;
    tap_key(2, SDLK_RETURN);
    // A coin at the right edge gets through at once: the game is lost a frame later.
    the_game().on_start([&] {
        session().menus()->add_button(MenuPlace::GameOver, "MEILLEURS SCORES", [&] { ++records; });
        coin_at = the_game().ticking->add_tick_function(
            [&] {
                if (platform().frames_started() == 12)
                    world().spawn_entity(make<ClassicCoinEntity>(1280, 300));
            },
            TickOrder::POST_RENDER);
    });
    if (test.press < 0)
        platform().queue_event(12 + test.press, Event::key_press(SDLK_DOWN));
    each_frame([&](int frame) {
        if (lost || !game_over)
            return;
        lost = frame;
        if (test.press >= 0)
            platform().queue_event(frame + test.press, Event::key_press(SDLK_DOWN));
        platform().queue_event(frame + test.release, Event::key_release(SDLK_DOWN));
        tap_key(frame + enter_at, SDLK_RETURN);
        at_frame(frame + enter_at - 1, [&, test] {
            EXPECT_EQ(session().menus()->focused_area(), test.on_restart ? restart_button : records_button);
        });
    });
    launch(90, {.feedback = false, .menus = true});
    ASSERT_TRUE(lost) << "the game was never lost";
    // Enter then plays again from REJOUER, or presses the button the frame moved to.
    EXPECT_EQ(playing(), test.on_restart);
    EXPECT_EQ(records, test.on_restart ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, LossKeysTest,
                         ::testing::Values(LossKeysCase{"Down held through the loss", -4, 3, true},
                                           LossKeysCase{"Down pressed as the screen comes", 1, 2, true},
                                           LossKeysCase{"Down pressed during the fade", 20, 22, true},
                                           LossKeysCase{"Down pressed once the fade is over", 40, 41, false}),
                         [](auto const& info) { return test_name(info.param.name); });

// The player turns away (the window loses its focus, the page is hidden): a game being
// played pauses as Escape pauses it and stays paused; elsewhere nothing changes, and the
// start and game-over screens get no pause band.
struct AwayCase {
    char const* name;
    bool play;
    // Escape pressed by the player, or not (-1).
    int escape;
    bool lose;
    int away;
    bool paused;
};

class AwayTest : public MenusTest, public ::testing::WithParamInterface<AwayCase> {};

TEST_P(AwayTest, turning_away_pauses_only_a_game_being_played) {
    auto const& test = GetParam();
    int escapes = 0;
    the_game().on_frame_end = [&](std::span<Event const> events, std::uint64_t) {
        escapes += static_cast<int>(std::count_if(events.begin(), events.end(), [](Event const& event) {
            return event.type == EventType::KeyPress && event.key == SDLK_ESCAPE;
        }));
    };
    if (test.play)
        tap_key(2, SDLK_RETURN);
    if (test.escape >= 0)
        tap_key(test.escape, SDLK_ESCAPE);
    if (test.lose) {
        the_game().on_start([&] {
            coin_at = the_game().ticking->add_tick_function(
                [&] {
                    if (platform().frames_started() == 12)
                        world().spawn_entity(make<ClassicCoinEntity>(1280, 300));
                },
                TickOrder::POST_RENDER);
        });
    }
    platform().turn_away(test.away);
    at_frame(79, [&] {
        EXPECT_EQ(the_game().time_factor == 0, test.paused);
        EXPECT_EQ(game_over, test.lose);
        EXPECT_EQ(escapes, (test.escape >= 0) + (test.paused && test.escape < 0));
    });
    launch(80, {.feedback = false, .menus = true});
}

INSTANTIATE_TEST_SUITE_P(Cases, AwayTest,
                         ::testing::Values(AwayCase{"in play", true, -1, false, 20, true},
                                           AwayCase{"on the start screen", false, -1, false, 5, false},
                                           AwayCase{"in a pause already", true, 10, false, 20, true},
                                           AwayCase{"during the loss's fade", true, -1, true, 20, false},
                                           AwayCase{"on the game over screen", true, -1, true, 60, false}),
                         [](auto const& info) { return test_name(info.param.name); });

// Ten seconds away (a hidden page, whose frames stand still): the game pauses in the first
// frame back, is there when the player comes back, and no frame carries the time away.
TEST_F(MenusTest, a_game_left_for_ten_seconds_is_paused_and_survives) {
    tap_key(2, SDLK_RETURN);
    platform().stand_still(30, 10'000);
    platform().turn_away(30);
    tap_key(60, SDLK_ESCAPE);
    double longest = 0;
    each_frame([&](int) { longest = std::max(longest, the_game().delta_time); });
    at_frame(59, [&] {
        EXPECT_EQ(the_game().time_factor, 0);
        EXPECT_TRUE(playing());
    });
    at_frame(61, [&] { EXPECT_NE(the_game().time_factor, 0); });
    launch(70, {.feedback = false, .menus = true});
    EXPECT_TRUE(playing());
    EXPECT_FALSE(game_over);
    EXPECT_LT(longest, 0.1);
}

// The shop opens with the focus on its first button that does something: an offer the
// enemies pay for, else FERMER. Return presses it.
struct ShopFocusCase {
    char const* name;
    int enemies;
    // 0 and 1 the offers, 2 FERMER.
    int focused;
};

class ShopFocusTest : public MenusInPlayTest, public ::testing::WithParamInterface<ShopFocusCase> {};

TEST_P(ShopFocusTest, the_shop_opens_on_its_first_button_that_can_be_pressed) {
    auto const& test = GetParam();
    RefPtr<PowerupMenu> shop;
    at_frame(2, [&] {
        RefPtr<ButtonBase> const buttons[] = {shop->coins_pierced_upgrade_buy_button,
                                              shop->fire_rate_upgrade_buy_button, shop->close_button};
        auto const& button = *buttons[test.focused];
        EXPECT_EQ(menus->focused_area(), Rect::from_doubles(button.position().x, button.position().y,
                                                            button.size().x, button.size().y));
    });
    tap_key(3, SDLK_RETURN);
    run(5, [&] {
        menus.emplace();
        enemy = test.enemies;
        fire = world().spawn_entity(make<FireEntity>(1024, 315));
        shop = world().spawn_entity(make<PowerupMenu>(fire->powers));
    });
    EXPECT_EQ(fire->powers->coins_pierced, test.focused == 0 ? bought_pierce : 1);
    EXPECT_DOUBLE_EQ(fire->powers->fire_rate, test.focused == 1 ? bought_rate : 1);
    EXPECT_EQ(count<PowerupMenu>(), test.focused == 2 ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShopFocusTest,
                         ::testing::Values(ShopFocusCase{"both offers paid for", 100, 0},
                                           ShopFocusCase{"only the fire rate", 10, 1},
                                           ShopFocusCase{"nothing paid for: FERMER", 9, 2}),
                         [](auto const& info) { return test_name(info.param.name); });

// Counts what M asks of the sound.
class MuteCount final : public SoundSink {
public:
    void play(std::string_view) override {}
    void music(std::string_view) override {}
    bool toggle_mute() override { return ++toggles % 2 == 1; }
    int toggles = 0;
};

// A run played for the player: settings and best scores in folders of its own (ten games
// the tests' games never reach), the menus and the feedback.
struct KeptFolders {
    KeptFolders() {
        std::string table = "vorlix best scores 2\n";
        for (int score = 1000; score >= 100; score -= 100)
            table += std::to_string(score) + " 5 2026-01-01 -\n";
        testing::write_text(data / "best_scores.txt", table);
    }
    testing::TemporaryFolder config;
    testing::TemporaryFolder data;
    testing::ErrorStream errors;
};

class PlayerRun : public KeptFolders, public GameplayFixture {
public:
    PlayerRun()
        : GameplayFixture(SessionOptions{.errors = errors.file(),
                                         .config_folder = config.path(),
                                         .data_folder = data.path(),
                                         .seed = 5}) {
        random().set_fallback([](int low, int) { return low; });
    }
    void TestBody() override {}

    void launch_for_player(int frames, LaunchOptions options = {}) {
        options.sound = &sound;
        options.menus = true;
        launch(frames, options);
    }
    // Taps each key in a frame of its own from `frame` on.
    void keys(int frame, std::vector<Key> const& keys) {
        for (Key const key : keys)
            tap_key(frame++, key);
    }
    // A coin past the fire at `frame`: the game is lost in the next.
    void lose_at(int frame) {
        at_frame(frame, [this] { world().spawn_entity(make<ClassicCoinEntity>(1280, 300)); });
    }
    RefPtr<Surface> picture() {
        Surface const& screen = platform().screen();
        auto copy = Surface::create(screen.width(), screen.height());
        copy->copy_area(screen, screen.rect(), 0, 0);
        return copy;
    }

    MuteCount sound;

    using GameplayFixture::at_frame;
    using GameplayFixture::launch;
    using GameplayFixture::platform;
    using GameplayFixture::session;
    using GameplayFixture::tap;
    using GameplayFixture::tap_key;
};

// M mutes on every screen, the shell's own included, and only mutes.
TEST(PlayerRunTest, m_mutes_on_every_screen) {
    enum class Shows { Start, Records, Options, Pause };
    struct Case {
        char const* name;
        std::vector<Key> keys;
        Shows shows;
        bool paused;
    };
    // The start screen's items: JOUER, MEILLEURS SCORES, OPTIONS; the first key shows the focus.
    Case const cases[] = {
        {"the start screen", {}, Shows::Start, false},
        {"the records", {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN}, Shows::Records, false},
        {"the options", {SDLK_DOWN, SDLK_DOWN, SDLK_RIGHT, SDLK_RETURN}, Shows::Options, false},
        {"the pause", {SDLK_RETURN, SDLK_ESCAPE}, Shows::Pause, true},
        {"the options over the pause",
         {SDLK_RETURN, SDLK_ESCAPE, SDLK_DOWN, SDLK_RETURN},
         Shows::Options,
         true},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        PlayerRun run;
        run.keys(2, test.keys);
        run.tap_key(10, SDLK_m);
        run.at_frame(11, [&] {
            EXPECT_EQ(run.sound.toggles, 1);
            auto* top = run.session().menus()->top();
            EXPECT_EQ(dynamic_cast<RecordsScreen*>(top) != nullptr, test.shows == Shows::Records);
            EXPECT_EQ(dynamic_cast<OptionsScreen*>(top) != nullptr, test.shows == Shows::Options);
            EXPECT_EQ(run.session().game().time_factor == 0, test.paused);
        });
        run.launch_for_player(12);
        EXPECT_EQ(run.session().settings(), Settings{}) << "M pressed nothing on the screen";
    }
}

// The shell's screens cover everything under them: opened by keys over any screen (the
// start screen, its pause band, the game-over screen and its result, the pause of a game),
// each shows the very same picture.
TEST(PlayerRunTest, a_shell_screen_shows_nothing_of_what_lies_under_it) {
    struct Under {
        char const* name;
        // Before the keys that open the screen from the start screen's row.
        std::vector<Key> keys;
        bool lose;
    };
    // The row under JOUER, REJOUER or the pause: MEILLEURS SCORES, then OPTIONS.
    struct Screen {
        char const* name;
        std::vector<Key> keys;
        bool on_the_pause;
    };
    Screen const screens[] = {{"records", {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN}, false},
                              {"options", {SDLK_DOWN, SDLK_DOWN, SDLK_RIGHT, SDLK_RETURN}, true}};
    Under const unders[] = {
        {"the start screen", {}, false},
        {"the start screen paused", {SDLK_ESCAPE}, false},
        {"the game-over screen", {SDLK_RETURN}, true},
        {"the pause of a game", {SDLK_RETURN, SDLK_ESCAPE}, false},
    };
    for (auto const& screen : screens) {
        SCOPED_TRACE(screen.name);
        RefPtr<Surface> first;
        for (auto const& under : unders) {
            SCOPED_TRACE(under.name);
            bool const pause = under.keys.size() == 2;
            if (pause && !screen.on_the_pause)
                continue;
            PlayerRun run;
            run.keys(2, under.keys);
            if (under.lose)
                run.lose_at(4);
            // The pointer away from every item, the focus hidden until the next key.
            run.platform().move_pointer(12, 2, 2);
            // On the pause, OPTIONS comes first. After a loss, the keys wait for its fade,
            // which they would not move.
            std::vector<Key> const opening = pause ? std::vector<Key>{SDLK_DOWN, SDLK_RETURN} : screen.keys;
            int const from = under.lose ? 80 : 14;
            run.keys(from, opening);
            RefPtr<Surface> seen;
            run.at_frame(from + 26, [&] {
                ASSERT_NE(run.session().menus()->top(), nullptr) << "the screen did not open";
                seen = run.picture();
            });
            run.launch_for_player(from + 27);
            ASSERT_TRUE(seen);
            if (!first)
                first = seen;
            else
                EXPECT_EQ(testing::first_difference(*seen, *first), "");
        }
    }
}

// The best score on the start screen stands clear of the menus' buttons on the ground.
TEST(PlayerRunTest, the_best_score_lies_clear_of_the_start_screens_buttons) {
    PlayerRun run;
    constexpr Color gold{255, 225, 120};
    auto const golden = [&](Rect area) {
        int found = 0;
        Surface const& screen = run.platform().screen();
        for (int y = area.y; y < area.bottom(); ++y)
            for (int x = area.x; x < area.right(); ++x)
                found += testing::near(screen.pixel(x, y), gold) ? 1 : 0;
        return found;
    };
    run.at_frame(1, [&] {
        EXPECT_GT(golden({0, 0, 1280, 720}), 100) << "shown";
        EXPECT_EQ(golden({0, 600, 1280, 120}), 0) << "nothing of it on the ground, among the buttons";
        EXPECT_EQ(golden({440, 300, 401, 121}), 0) << "nor on JOUER";
    });
    run.launch_for_player(2);
}

// QUITTER LA PARTIE on the pause, by key or click, hands the run back to its owner; the game
// left is neither among the best scores nor kept as a replay.
TEST(PlayerRunTest, the_pause_leaves_the_game_without_counting_it) {
    for (bool const by_keys : {true, false}) {
        SCOPED_TRACE(by_keys ? "keys" : "click");
        PlayerRun run;
        int left = 0;
        run.keys(2, {SDLK_RETURN});
        run.at_frame(4, [] { add_score(5000); });
        run.tap_key(6, SDLK_ESCAPE);
        // The pause's row: OPTIONS, QUITTER LA PARTIE; the first key shows the focus once the
        // pointer moved.
        run.platform().move_pointer(7, 2, 2);
        if (by_keys)
            run.keys(8, {SDLK_DOWN, SDLK_RIGHT, SDLK_RETURN});
        else
            run.tap(8, 817, 498);
        LaunchOptions options;
        options.leave = [&] {
            ++left;
            EXPECT_EQ(run.session().game().time_factor, 0) << "left from the pause";
            run.platform().close_after(run.platform().frames_started() + 1);
        };
        run.launch_for_player(40, options);
        EXPECT_EQ(left, 1);
        EXPECT_FALSE(game_over);
        EXPECT_EQ(BestScores(run.data.path(), run.errors.file()).table().size(), 10u) << "no row added";
        EXPECT_EQ(BestScores(run.data.path(), run.errors.file()).best()->score, 1000);
        std::vector<std::filesystem::path> kept;
        if (std::filesystem::exists(run.data / "replays"))
            for (auto const& entry : std::filesystem::directory_iterator(run.data / "replays"))
                kept.push_back(entry.path().filename());
        EXPECT_EQ(kept, std::vector<std::filesystem::path>{}) << "no replay kept, the run's own gone";
        EXPECT_EQ(run.errors.text(), "");
    }
}

} // namespace
} // namespace vorlix
