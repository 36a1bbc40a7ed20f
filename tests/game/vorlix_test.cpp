/*
 * Runs the game from its start screen through play, loss and restart, feeding it scripted pointer
 * and key input and checking what each frame leaves behind. Tests first queue input and checks by
 * frame number, then call launch, which plays the frames and fires the checks; expectations after
 * launch read the log and the final state. Within one frame the input is handled before the check,
 * so a press queued for frame 1 shows its effect in the check of frame 1. Score, enemy count, life
 * and the game-over flag are shared with the game itself, so checks both read them and change them
 * through the game's own functions.
 */
#include "game/vorlix.h"

#include "engine/assets.h"
#include "game/coin_spawner.h"
#include "game/coins.h"
#include "game/counters.h"
#include "game/fire.h"
#include "game/grounds.h"
#include "game/powerup_menu.h"
#include "game/shopkeeper.h"
#include "support/gameplay.h"

#include <array>

namespace vorlix {
namespace {

// Tests on this fixture call launch_game() directly and write their own pictures into a temporary
// asset root first, so they can break or remove a picture before the game starts.
class LaunchGameTest : public testing::GameFixture {
protected:
    LaunchGameTest() : GameFixture(false) {}
};

TEST_F(LaunchGameTest, runs_until_the_close_request_with_the_overlay_off) {
    testing::TemporaryAssetRoot assets;
    testing::write_game_pictures(assets);
    platform().close_after(3);
    launch_game();
    EXPECT_FALSE(the_game().log_fps);
    EXPECT_EQ(platform().frames_started(), 4);
    // Three equal blocks of six lines fit the positions checked here: starts at 0 to 5, stops at 6
    // to 11, destructions at 12 to 17. A system added to or dropped from the game shifts the total
    // and the indices 5 and 6 together.
    ASSERT_EQ(log().size(), 18u);
    EXPECT_EQ(log().front(), "System RenderingSystem started");
    EXPECT_EQ(log()[5], "System CollisionSystem started");
    EXPECT_EQ(log()[6], "System RenderingSystem stopped");
    EXPECT_EQ(log().back(), "Destroying <System CollisionSystem>");
}

// Each picture broken in turn, then missing in turn: the game stops before its first frame
// with the one line naming the file.
TEST_F(LaunchGameTest, every_picture_is_checked_before_the_first_frame) {
    testing::TemporaryAssetRoot assets;
    testing::write_game_pictures(assets);
    for (auto const& picture : game_pictures()) {
        auto const path = assets.file(picture.folder, picture.name);
        // The copy is what lets the loop go on: both passes spoil the real file, and the rename at
        // the end puts it back. Without that, the next picture's turn would still fail on this one
        // and name the wrong file.
        auto const kept = path.string() + ".kept";
        std::filesystem::copy_file(path, kept);
        for (bool const missing : {false, true}) {
            SCOPED_TRACE(std::string(picture.folder) + "/" + picture.name +
                         (missing ? " missing" : " broken"));
            if (missing)
                std::filesystem::remove(path);
            else
                assets.write_bytes(picture.folder, picture.name, "\x89PNG\r\n\x1a\n broken");
            try {
                launch_game();
                ADD_FAILURE() << "the game started";
            } catch (FatalError const& error) {
                std::string const expected = "Cannot load picture " + path.string() + ": ";
                // rfind with start position 0 can match only at the very beginning, so this is a
                // prefix test. The reason after the colon is left open, because it differs between
                // a broken and an absent file.
                EXPECT_EQ(std::string(error.what()).rfind(expected, 0), 0u) << error.what();
            }
            EXPECT_EQ(platform().frames_started(), 0);
        }
        std::filesystem::rename(kept, path);
    }
    // Pins the size of the list, since the loop above would pass just as well over a list that had
    // lost an entry. A new picture has to be counted here.
    EXPECT_EQ(game_pictures().size(), 15u);
}

// The plain colours the test pictures fill the three screens with.
constexpr Color menu_colour{10, 10, 40};
constexpr Color game_colour{20, 40, 20};
constexpr Color game_over_colour{40, 0, 0};

class ScreensTest : public testing::GameplayFixture {
protected:
    // With each random draw returning its lower bound, positions and choices repeat exactly from
    // run to run, which the fixed names and coordinates in these tests rely on.
    ScreensTest() {
        random().set_fallback([](int low, int) { return low; });
    }

    // The number at the end of a name comes from one spawn count that runs on through a loss and a
    // restart. The start button is 0, the first game's entities are 1 to 8, a coin spawned by a
    // test is 9, the restart button 10, and the second game's score text 15. Spawning one more
    // entity anywhere earlier moves all later numbers.
    std::vector<std::string> entity_names() {
        std::vector<std::string> names;
        for (auto const& entity : world().get_entities())
            names.push_back(entity->to_string());
        return names;
    }
    Color screen_at(int x, int y) { return platform().screen().pixel(x, y); }
    bool shows(char const* picture) { return the_game().renderer->background() == assets::grounds(picture); }

    // The press that starts a game: the pointer on the start button, the left button held.
    void start_game_at(int frame) { press_left(frame, 640, 360); }
    // A classic coin about to pass the right edge: it costs the life in its next tick.
    void lose_after(int frame) {
        // The coin is spawned from the check at the end of the given frame, so the loss is visible
        // one frame later: after lose_after(5), the check at frame 6 finds the game over.
        at_frame(frame, [this] { world().spawn_entity(make<ClassicCoinEntity>(1280, 300)); });
    }
};

TEST_F(ScreensTest, the_run_opens_on_the_start_screen) {
    at_frame(0, [&] {
        EXPECT_TRUE(shows("menu_background.png"));
        EXPECT_EQ(entity_names(), (std::vector<std::string>{"StartButtonEntity0"}));
        auto button = single<StartButtonEntity>();
        // At 400 by 120 from (440, 300), the button's centre is 440 + 200 = 640 and 300 + 60 =
        // 360, the point that start_game_at presses.
        EXPECT_EQ(button->position(), Vector2(440, 300));
        EXPECT_EQ(button->huge_button_sprite->width(), 400);
        EXPECT_EQ(button->huge_button_sprite->height(), 120);
        EXPECT_EQ(screen_at(10, 10), menu_colour);
    });
    launch(1);
}

struct PointerCase {
    int x;
    int y;
    bool starts;

    // Test listings name the case by its values, never by its bytes (padding included).
    std::string name() const {
        return "at_" + std::to_string(x) + "_" + std::to_string(y) + (starts ? "_starts" : "_does_nothing");
    }
    friend void PrintTo(PointerCase const& test, std::ostream* out) { *out << test.name(); }
};

class StartButtonAreaTest : public ScreensTest, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(StartButtonAreaTest, includes_all_four_edges) {
    auto const test = GetParam();
    press_left(1, test.x, test.y);
    at_frame(1, [&] { EXPECT_EQ(count<FireEntity>(), test.starts ? 1u : 0u); });
    launch(2);
}

// The right and bottom edges belong to the button: 440 + 400 = 840 and 300 + 120 = 420 still start
// the game, while 841 or 421 does not. On the other two sides 440 and 300 count, 439 and 299 do
// not. Each failing case is one pixel off on one axis, so a half-open area test would be caught.
INSTANTIATE_TEST_SUITE_P(Corners, StartButtonAreaTest,
                         ::testing::Values(PointerCase{840, 420, true}, PointerCase{440, 300, true},
                                           PointerCase{640, 360, true}, PointerCase{841, 420, false},
                                           PointerCase{840, 421, false}, PointerCase{439, 300, false},
                                           PointerCase{440, 299, false}),
                         [](auto const& info) { return info.param.name(); });

TEST_F(ScreensTest, a_held_button_dragged_onto_the_start_button_starts_when_it_arrives) {
    press_left(1, 100, 100);
    platform().move_pointer(5, 640, 360);
    // Frames 0 to 4 must show no game although the button is down from frame 1. The start at frame
    // 5 comes from a pointer move with no new press, so it hangs on the held state and not on a
    // press event.
    each_frame([&](int frame) { EXPECT_EQ(count<FireEntity>(), frame >= 5 ? 1u : 0u) << "frame " << frame; });
    launch(7);
}

// A click as xdotool or a touchpad makes it, pressed and released within one frame, on
// JOUER and then on REJOUER.
TEST_F(ScreensTest, a_tap_starts_the_game_and_another_restarts_it) {
    tap(1, 640, 360);
    at_frame(1, [&] { EXPECT_EQ(count<FireEntity>(), 1u); });
    lose_after(3);
    at_frame(4, [&] { EXPECT_EQ(count<RestartButtonEntity>(), 1u); });
    tap(6, 640, 500);
    at_frame(6, [&] {
        EXPECT_FALSE(game_over);
        EXPECT_EQ(count<FireEntity>(), 1u);
        EXPECT_EQ(count<RestartButtonEntity>(), 0u);
    });
    each_frame([&](int) { EXPECT_EQ(count<DragonEntity>(), 0u) << "neither tap shot"; });
    launch(8);
}

// What the frames of a game's start make: pictures read, pictures scaled, spans or tiles
// cut. The first game finds them made before the start screen, as the next one does.
TEST_F(ScreensTest, the_first_game_starts_with_no_more_to_make_than_the_next) {
    // The member initializers read the global counters at the moment a Made is built, so Made{} is
    // a snapshot. The counters are running totals; only differences between two snapshots mean
    // anything.
    struct Made {
        std::size_t pictures = assets::cached_count();
        std::size_t scaled = assets::scaled_count();
        std::size_t encodings = Surface::encodings_made();
    };
    std::vector<Made> seen;
    auto const note = [&] { seen.push_back(Made{}); };
    // Each game's start frame, from the frame before it to its first frame drawn.
    at_frame(0, note);
    tap(1, 640, 360);
    at_frame(1, note);
    lose_after(3);
    at_frame(5, note);
    tap(6, 640, 500);
    at_frame(6, note);
    launch(7);
    ASSERT_EQ(seen.size(), 4u);
    // Snapshots come in pairs around each start: seen[0] and seen[1] are frames 0 and 1, seen[2]
    // and seen[3] are frames 5 and 6. Hence the arguments 0 and 2 below. The pair from 1 to 2
    // would cover play and the loss, which this test does not compare.
    auto const made_by_start = [&](std::size_t before) {
        auto const& a = seen[before];
        auto const& b = seen[before + 1];
        return std::array{b.pictures - a.pictures, b.scaled - a.scaled, b.encodings - a.encodings};
    };
    auto const first = made_by_start(0);
    auto const second = made_by_start(2);
    char const* const names[] = {"pictures read", "pictures scaled", "spans or tiles cut"};
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i], second[i]) << names[i];
}

TEST_F(ScreensTest, the_game_screen_is_complete_in_the_frame_of_the_start) {
    start_game_at(2);
    at_frame(2, [&] {
        EXPECT_TRUE(shows("background.png"));
        EXPECT_EQ(entity_names(),
                  (std::vector<std::string>{"Foreground1", "Objects2", "FireEntity3", "CoinSpawner4",
                                            "ScoreText5", "EnemyText6", "LifeText7", "ClassicCoinEntity8"}));
        // Every text ticked once: rendered and, for the score, centred.
        auto score_text = single<ScoreText>();
        EXPECT_EQ(score_text->previous_score, 0);
        EXPECT_EQ(score_text->position().x, (1280 - score_text->text_sprite->image->width()) / 2.0);
        EXPECT_EQ(single<LifeText>()->previous_life, 1);
        EXPECT_EQ(screen_at(640, 100), game_colour);
        // This point is the centre of the former start button, so a button destroyed in the world
        // but left among the drawn sprites would show up here.
        EXPECT_EQ(screen_at(640, 360), game_colour) << "the start button is gone from the screen";
    });
    launch(3);
    EXPECT_EQ(lines_starting("Destroying StartButtonEntity0").size(), 1u);
}

TEST_F(ScreensTest, the_game_screen_draws_the_scenery_over_the_moving_sprites) {
    start_game_at(1);
    at_frame(1, [&] {
        // The list runs from the lowest layer to the highest, and sprites on the same layer keep
        // the order in which they joined. That is why the score text directly follows the
        // foreground on layer 200: spawning the texts before the scenery would swap them.
        auto const& sprites = the_game().renderer->group(RenderingGroup::DEFAULT).sprites();
        std::vector<int> layers;
        for (auto const& sprite : sprites)
            layers.push_back(sprite->layer);
        EXPECT_TRUE(std::is_sorted(layers.begin(), layers.end()));
        auto index_of = [&](VorlixSprite* wanted) {
            return std::find(sprites.begin(), sprites.end(), wanted) - sprites.begin();
        };
        auto const foreground = index_of(single<Foreground>()->foreground.ptr());
        auto const objects = index_of(single<Objects>()->objects.ptr());
        auto const score = index_of(single<ScoreText>()->text_sprite.ptr());
        auto const life = index_of(single<LifeText>()->text_sprite.ptr());
        EXPECT_LT(objects, foreground);
        EXPECT_EQ(score, foreground + 1) << "the foreground joined layer 200 first";
        EXPECT_LT(score, life);
        EXPECT_EQ(sprites[static_cast<std::size_t>(objects)]->layer, 100);
        EXPECT_EQ(sprites[static_cast<std::size_t>(foreground)]->layer, 200);
    });
    launch(2);
}

TEST_F(ScreensTest, the_press_that_starts_the_game_does_not_shoot) {
    start_game_at(1);
    // Held for two seconds, well past the fire's first cooldown.
    release_left(130, 640, 360);
    // The left button also fires, so the press on the start button must not carry over into the
    // new game while it stays held. The ten frames after the release show that letting go does not
    // shoot either.
    each_frame([&](int) { EXPECT_EQ(count<DragonEntity>(), 0u); });
    launch(140);
}

TEST_F(ScreensTest, losing_shows_the_final_score_and_a_restart_button) {
    start_game_at(1);
    release_left(2, 640, 360);
    Vector2 score_place;
    at_frame(3, [&] { basic_score(42); });
    // The place is taken two frames after the score changed, when the text has been laid out for
    // 42, and compared after the loss: the score text must survive into the game-over screen
    // without moving.
    at_frame(5, [&] { score_place = single<ScoreText>()->position(); });
    lose_after(5);
    at_frame(6, [&] {
        EXPECT_TRUE(game_over);
        EXPECT_TRUE(shows("game_over.png"));
        EXPECT_EQ(entity_names(), (std::vector<std::string>{"ScoreText5", "RestartButtonEntity10"}));
        EXPECT_EQ(single<RestartButtonEntity>()->position(), Vector2(440, 440));
        EXPECT_EQ(single<ScoreText>()->position(), score_place);
        EXPECT_EQ(single<ScoreText>()->previous_score, 42);
        EXPECT_EQ(screen_at(10, 10), game_over_colour);
        EXPECT_EQ(life, 0);
    });
    at_frame(7, [&] {
        // A second call changes nothing: no second button, nothing destroyed.
        end_game();
        // Ending the game twice has to be harmless, because life can go on falling after the loss.
        // Here it drops from 0 to -1 and must not bring up a second restart button.
        EXPECT_EQ(count<RestartButtonEntity>(), 1u);
        EXPECT_EQ(count<ScoreText>(), 1u);
        modify_life(-1);
        EXPECT_EQ(life, -1);
        EXPECT_EQ(count<RestartButtonEntity>(), 1u);
    });
    // Bare: the screen checked is the rules' own, without the shell's fading last frame.
    launch(9, {.feedback = false});
    // Everything but the score text went, in spawn order; the coin went before the loss.
    auto const destroyed = lines_starting("Destroying ");
    // Systems are logged in angle brackets, as in "Destroying <System CollisionSystem>", so
    // leaving out lines with '<' keeps the entities alone. The score text and the restart button
    // are absent from the expected list because they are still in the world when the run ends.
    std::vector<std::string> entities;
    for (auto const& line : destroyed)
        if (line.find('<') == std::string::npos)
            entities.push_back(line);
    EXPECT_EQ(entities, (std::vector<std::string>{"Destroying StartButtonEntity0",
                                                  "Destroying ClassicCoinEntity9", "Destroying Foreground1",
                                                  "Destroying Objects2", "Destroying FireEntity3",
                                                  "Destroying CoinSpawner4", "Destroying EnemyText6",
                                                  "Destroying LifeText7", "Destroying ClassicCoinEntity8"}));
}

// JOUER and REJOUER are brighter while the pointer is over them (their test pictures are
// plain green and red); nothing else about them changes.
TEST_F(ScreensTest, the_buttons_light_up_under_the_pointer) {
    constexpr Color start_button{0, 150, 0};
    constexpr Color restart_button{150, 0, 0};
    // 30 % of the way to white.
    constexpr Color start_lit{77, 182, 77};
    // Per channel, 0 + 0.3 × 255 = 76.5 gives 77, and 150 + 0.3 × 105 = 181.5 gives 182.
    constexpr Color restart_lit{182, 77, 77};
    platform().move_pointer(1, 640, 360);
    platform().move_pointer(2, 10, 10);
    at_frame(1, [&] { EXPECT_EQ(screen_at(640, 305), start_lit); });
    at_frame(2, [&] {
        EXPECT_EQ(screen_at(640, 305), start_button);
        // Reads the button's own picture and not the screen, to show that lighting up leaves no
        // trace in it once the pointer has gone.
        EXPECT_EQ(single<StartButtonEntity>()->huge_button_sprite->pixel(0, 0), start_button);
    });
    start_game_at(3);
    release_left(4, 640, 360);
    lose_after(5);
    platform().move_pointer(8, 640, 500);
    platform().move_pointer(9, 640, 600);
    // The pointer still rests at (640, 360) from the start press, above the restart button's top
    // edge at 440, so the button appears unlit. The move to y 600 at frame 9 leaves it again at
    // the bottom. The sampled row, 445, lies five pixels inside the top edge.
    at_frame(7, [&] { EXPECT_EQ(screen_at(640, 445), restart_button); });
    at_frame(8, [&] { EXPECT_EQ(screen_at(640, 445), restart_lit); });
    at_frame(9, [&] { EXPECT_EQ(screen_at(640, 445), restart_button); });
    // Bare: the shell's fading last frame lies over REJOUER for half a second.
    launch(10, {.feedback = false});
    EXPECT_EQ(lines_starting("Destroying RestartButtonEntity").size(), 0u) << "looked at, not pressed";
}

TEST_F(ScreensTest, the_restart_button_builds_a_fresh_game) {
    start_game_at(1);
    release_left(2, 640, 360);
    // Holding a reference keeps the first game's powers alive past the restart. A new object
    // therefore cannot reuse the same address, and the inequality below really proves that a new
    // one was made.
    RefPtr<Powers> old_powers;
    at_frame(3, [&] {
        old_powers = single<FireEntity>()->powers;
        // Every value is moved away from its starting value first; otherwise the checks after the
        // restart could not tell a reset from a value that never changed.
        enemy = 100;
        old_powers->upgrade_fire_rate();
        basic_score(7);
        single<CoinSpawner>()->level = 4;
    });
    lose_after(4);
    // Presses the button's bottom left corner: it stands at (440, 440), so y 560 is 120 pixels
    // down.
    press_left(10, 440, 560);
    at_frame(10, [&] {
        EXPECT_FALSE(game_over);
        EXPECT_TRUE(shows("background.png"));
        EXPECT_EQ(count<RestartButtonEntity>(), 0u);
        EXPECT_EQ(score, 0);
        EXPECT_EQ(enemy, 0);
        EXPECT_EQ(life, 1);
        auto fire = single<FireEntity>();
        EXPECT_NE(fire->powers, old_powers);
        EXPECT_EQ(fire->powers->fire_rate, 1);
        EXPECT_EQ(fire->powers->coins_pierced, 1);
        EXPECT_EQ(single<CoinSpawner>()->level, 1);
        EXPECT_EQ(single<ScoreText>()->to_string(), "ScoreText15");
        EXPECT_EQ(single<ScoreText>()->previous_score, 0);
    });
    launch(11);
    EXPECT_EQ(lines_starting("Destroying ScoreText5").size(), 1u);
    EXPECT_EQ(lines_starting("Destroying RestartButtonEntity").size(), 1u);
}

TEST_F(ScreensTest, holding_the_left_button_over_the_restart_area_restarts_in_the_frame_of_the_loss) {
    start_game_at(1);
    release_left(2, 640, 360);
    // Shooting with the pointer where the restart button will appear.
    press_left(4, 700, 500);
    lose_after(6);
    at_frame(7, [&] {
        EXPECT_FALSE(game_over);
        EXPECT_TRUE(shows("background.png"));
        EXPECT_EQ(count<FireEntity>(), 1u);
        EXPECT_EQ(count<RestartButtonEntity>(), 0u);
        EXPECT_EQ(life, 1);
        EXPECT_EQ(screen_at(10, 10), game_colour) << "no frame of the game-over screen";
    });
    launch(8);
    // No check ever sees the restart button, since it is created and pressed within frame 7. The
    // log line is the proof that the game did pass through its game-over state and was not simply
    // spared the loss.
    EXPECT_EQ(lines_starting("Destroying RestartButtonEntity").size(), 1u);
}

// Whole games through the real entry, with a scripted player who reacts to what is on
// screen: it starts the game, keeps Space held with the fire in the coins' lane, clicks
// the shopkeeper in its window, buys when the enemies suffice, closes the shop, and in
// the end steps aside so that a wizard's shot gets through.
class PlaythroughTest : public testing::GameplayFixture {
protected:
    PlaythroughTest() {
        // Draws are recognised by their exact bounds. If the game changes one of these ranges, its
        // draw silently falls through to the lower bound, and the playthroughs drift: coins leave
        // the lane or the enemy counts no longer add up.
        random().set_fallback([](int low, int high) {
            if (low == 258 && high == 503)
                return 330; // every coin in the dragons' lane
            if (low == 1 && high == 100)
                return 100; // every purchase of the listing goes through
            if (low == -4 && high == 4)
                return 4; // wizards tremble to the right, so their countdown always runs
            return low;
        });
    }

    // Input for the coming frame, from inside a frame's check.
    void next_frame_press(int frame, Vector2 at) {
        // The current frame's input is already used up when a check runs, so the press goes into
        // the next frame and the release into the one after. Callers wait until at least frame + 3
        // before acting again, or two clicks would overlap.
        press_left(frame + 1, static_cast<int>(at.x), static_cast<int>(at.y));
        release_left(frame + 2, static_cast<int>(at.x), static_cast<int>(at.y));
    }
    static Vector2 centre_of(UIElement& element) { return element.position() + element.size() / 2; }

    // Returns the first spawnpoint value of each wave listing in the log. Lines starting with
    // "spawnpoint", "i : " or "cost" belong to a listing, and any other line ends it, so a later
    // "spawnpoint : " counts as a head only after such a break. "spawnpoint : 2.0" yields "2.0",
    // the prefix being 13 characters long.
    std::vector<std::string> listing_heads() {
        std::vector<std::string> heads;
        bool next_is_head = true;
        for (auto const& line : log()) {
            if (line.rfind("spawnpoint : ", 0) == 0 && next_is_head)
                heads.push_back(line.substr(13));
            if (line.rfind("spawnpoint", 0) == 0 || line.rfind("i : ", 0) == 0 || line.rfind("cost", 0) == 0)
                next_is_head = false;
            else
                next_is_head = true;
        }
        return heads;
    }
};

TEST_F(PlaythroughTest, five_waves_two_shops_a_purchase_a_loss_and_a_restart) {
    double const d = 0.016;
    // The script moves through these in order. This first callback plays the game and sets Playing
    // and StepAside; the second, further down, sets Lost once a wizard's projectile exists and
    // Restarted once a new fire stands in the world.
    enum class Stage { Menu, Playing, StepAside, Lost, Restarted };
    Stage stage = Stage::Menu;
    int busy_until = -1;
    bool clicked_this_visit = false;
    bool bought = false;
    bool shop_checked = false;
    int coins_gone_at = -1;
    std::vector<double> shopkeeper_delays;
    std::vector<double> next_wave_delays;
    int shopkeeper_left_at = -1;
    std::size_t heads_before = 0;
    int lost_at = -1;
    int final_score = -1;
    std::vector<int> enemies_at_visits;

    bool space_held = false;
    press_left(1, 640, 360);
    release_left(3, 640, 360);

    each_frame([&](int frame) {
        if (stage == Stage::Menu) {
            if (count<FireEntity>() == 1)
                stage = Stage::Playing;
            return;
        }
        if (stage == Stage::Lost) {
            if (!game_over)
                return;
            // Runs once, in the first frame seen after the loss. The down key held since the last
            // shop is let go and the restart button is clicked at (640, 500).
            if (lost_at == -1) {
                lost_at = frame;
                final_score = score;
                EXPECT_EQ(single<ScoreText>()->previous_score, score);
                platform().queue_event(frame + 1, Event::key_release(SDLK_DOWN));
                next_frame_press(frame, {640, 500});
            }
            return;
        }
        if (stage == Stage::Restarted || game_over) {
            // A loss outside the planned one is reported a single time; jumping to Restarted then
            // keeps the script from looking for entities that are gone.
            if (stage != Stage::Restarted && game_over) {
                ADD_FAILURE() << "lost too early, at frame " << frame;
                stage = Stage::Restarted;
            }
            return;
        }
        // The end of a wave, the shopkeeper's arrival and departure, the next listing.
        std::size_t const coins = count<ClassicCoinEntity>() + count<WizardCoinEntity>();
        // No coins are on screen during the wait before a wave either, so the end of a wave is
        // noted only while no pre-wave counter is running.
        auto spawner = single<CoinSpawner>();
        if (coins == 0 && coins_gone_at == -1 && !spawner->pre_wave_counter)
            coins_gone_at = frame;
        // Shoot once the whole wave has left (so no dragon clears it early), and stop
        // when it is cleared, so no dragon is in flight when the next wave comes.
        bool wave_out = false;
        for (auto const& entity : world().get_entities())
            if (dynamic_cast<Coin*>(entity.ptr()) && entity->position().x >= 200)
                wave_out = true;
        if (!space_held && wave_out && stage == Stage::Playing) {
            platform().queue_event(frame + 1, Event::key_press(SDLK_SPACE));
            space_held = true;
        } else if (space_held && coins == 0) {
            platform().queue_event(frame + 1, Event::key_release(SDLK_SPACE));
            space_held = false;
        }
        auto shopkeeper = single<ZubrikBoss>();
        if (shopkeeper && coins_gone_at != -1) {
            shopkeeper_delays.push_back((frame - coins_gone_at) * d);
            enemies_at_visits.push_back(enemy);
            coins_gone_at = -1;
            clicked_this_visit = false;
            heads_before = listing_heads().size();
        }
        // Fewer next-wave delays than shopkeeper delays means the latest visit has no following
        // wave timed yet. The departure is noted once for it, and growth of the listing beyond
        // heads_before then marks the next wave.
        if (!shopkeeper && shopkeeper_left_at == -1 && !shopkeeper_delays.empty() &&
            next_wave_delays.size() < shopkeeper_delays.size())
            shopkeeper_left_at = frame;
        if (shopkeeper_left_at != -1 && listing_heads().size() > heads_before) {
            next_wave_delays.push_back((frame - shopkeeper_left_at) * d);
            shopkeeper_left_at = -1;
        }
        if (frame < busy_until)
            return;
        auto menu = single<PowerupMenu>();
        // The shopkeeper is clicked once a visit, and only in phase 1 with its click timer
        // running. Its rect is read now but the press lands a frame later, so the click aims at
        // the middle.
        if (shopkeeper && !menu && !clicked_this_visit && shopkeeper->click_timer && shopkeeper->phase == 1) {
            Rect const rect = shopkeeper->sprite->rect;
            next_frame_press(frame, {rect.x + rect.w / 2.0, rect.y + rect.h / 2.0});
            clicked_this_visit = true;
            busy_until = frame + 3;
            return;
        }
        if (!menu)
            return;
        if (!shop_checked) {
            // The first visit: one enemy, nothing affordable.
            shop_checked = true;
            EXPECT_EQ(menu->enemy_text->text(), "ENNEMIS : 1");
            EXPECT_EQ(menu->fire_rate_upgrade_buy_button->child()->text(), "PAS ASSEZ D'ENNEMIS");
            EXPECT_EQ(menu->fire_rate_upgrade_buy_button->background(), PowerupMenu::RED_BUTTON_SURFACE());
        }
        if (!bought && enemy >= menu->powers->fire_rate_upgrade_cost) {
            EXPECT_EQ(menu->fire_rate_upgrade_buy_button->child()->text(), "ACHETER");
            next_frame_press(frame, centre_of(*menu->fire_rate_upgrade_buy_button));
            // The check runs two frames on, when the purchase has already lowered the global enemy
            // count, so the old count is copied into the lambda as before. The press falls in
            // frame + 1 and the release in frame + 2, where the effect is expected.
            at_frame(frame + 2, [&, before = enemy] {
                EXPECT_EQ(enemy, before - 10);
                EXPECT_EQ(single<EnemyText>()->previous_enemy, enemy) << "the HUD shows it in the same frame";
                EXPECT_EQ(single<FireEntity>()->powers->fire_rate, 0.78);
                EXPECT_EQ(single<PowerupMenu>()->fire_rate_upgrade_text->text(),
                          "CADENCE DE TIR : 0.78/sec -> 0.61/sec | COÛTE 16 ennemis");
            });
            bought = true;
            busy_until = frame + 4;
            return;
        }
        // Reached when nothing can be bought, or on the pass after the purchase, once busy_until
        // has run out.
        next_frame_press(frame, centre_of(*menu->close_button));
        busy_until = frame + 4;
        if (bought) {
            // The next wave is lost: the fire leaves the wizards' lane and stops shooting.
            stage = Stage::StepAside;
            // The key stays down until the loss. Space is not pressed again, because shooting
            // requires the Playing stage.
            platform().queue_event(frame + 3, Event::key_press(SDLK_DOWN));
        }
    });
    each_frame([&](int) {
        if (stage == Stage::StepAside && count<WizardProjectileEntity>() > 0)
            stage = Stage::Lost;
        if (stage == Stage::Lost && lost_at != -1 && !game_over && count<FireEntity>() == 1)
            stage = Stage::Restarted;
    });

    launch(9000);

    ASSERT_EQ(stage, Stage::Restarted);
    // Six waves of the first game, then the first of the restarted one. From the third on, each
    // value is about the sum of the two before it: 1 + 1 = 2, 1 + 2 = 3, 2 + 3 = 5, 3 + 5 = 8. The
    // trailing digits are floating-point rounding, and comparing text pins them exactly, so even
    // reordering the arithmetic would show.
    EXPECT_EQ(listing_heads(), (std::vector<std::string>{"1.0", "1.0", "2.0", "3.0000000000000004",
                                                         "5.000000000000001", "8.000000000000002", "1.0"}));
    // One kill of each wave's coins: 1 + 1 + 2 + 3 + 5 enemies, spent 10 in the shop.
    EXPECT_EQ(final_score, 12);
    // Running totals of the kills: 1, then 1 + 1 = 2, 2 + 2 = 4, 4 + 3 = 7, 7 + 5 = 12. The fifth
    // visit is the first with the 10 enemies the upgrade costs. Buying takes from the enemies and
    // not from the score, which stays at 12.
    EXPECT_EQ(enemies_at_visits, (std::vector<int>{1, 2, 4, 7, 12}));
    ASSERT_EQ(shopkeeper_delays.size(), 5u);
    for (double delay : shopkeeper_delays) {
        // The delays are counted in whole frames of 0.016 s, so up to three frames of lateness are
        // allowed: 2.0 to 2.048 s here, 3.0 to 3.048 s for the next wave. Arriving early is never
        // accepted.
        EXPECT_GE(delay, 2.0);
        EXPECT_LE(delay, 2.0 + 3 * d);
    }
    ASSERT_EQ(next_wave_delays.size(), 5u);
    for (double delay : next_wave_delays) {
        EXPECT_GE(delay, 3.0);
        EXPECT_LE(delay, 3.0 + 3 * d);
    }
    EXPECT_TRUE(bought);
    EXPECT_EQ(score, 0) << "the restarted game";
    EXPECT_EQ(lines_starting("Destroying PowerupMenu").size(), 5u);
}

TEST_F(PlaythroughTest, a_loss_during_the_visit_ends_the_shopkeeper_before_its_shop) {
    RefPtr<ZubrikBoss> shopkeeper;
    RefPtr<CoinSpawner> spawner;
    RefPtr<PowerupMenu> menu;
    bool clicked = false;
    int lost_at = -1;
    press_left(1, 640, 360);
    release_left(2, 640, 360);
    // Removing the first wave by hand brings the shopkeeper without any shooting. Until this frame
    // spawner is null, which keeps the callback below idle.
    at_frame(10, [&] {
        spawner = single<CoinSpawner>();
        for (auto const& coin : world().get_entities<ClassicCoinEntity>())
            coin->destroy();
    });
    each_frame([&](int frame) {
        if (lost_at != -1 || !spawner)
            return;
        if (!shopkeeper)
            shopkeeper = single<ZubrikBoss>();
        if (shopkeeper && shopkeeper->click_timer && !clicked) {
            Rect const rect = shopkeeper->sprite->rect;
            next_frame_press(frame, {rect.x + 64.0, rect.y + 64.0});
            clicked = true;
        }
        if (!menu && (menu = single<PowerupMenu>())) {
            EXPECT_TRUE(spawner->paused);
            EXPECT_EQ(shopkeeper->phase, 2);
            // A coin about to pass the edge costs the life while the shop is open.
            world().spawn_entity(make<ClassicCoinEntity>(1280, 300));
            lost_at = frame + 1;
            // Checks queued from inside a frame run after this callback has returned, so they may
            // refer to the test's own variables, such as lost_at, but not to the frame parameter.
            at_frame(lost_at, [&] {
                EXPECT_TRUE(game_over);
                EXPECT_FALSE(shopkeeper->is_alive());
                EXPECT_FALSE(menu->is_alive());
                EXPECT_FALSE(spawner->is_alive());
                // The shop's notifier reached the destroyed shopkeeper, which only changed phase.
                EXPECT_EQ(shopkeeper->phase, 3);
                EXPECT_TRUE(shopkeeper->flip_next_frame);
                // And the shopkeeper's reached the destroyed spawner.
                EXPECT_FALSE(spawner->paused);
            });
            next_frame_press(lost_at, {640, 500});
            at_frame(lost_at + 1, [&] {
                EXPECT_FALSE(game_over);
                auto fresh = single<CoinSpawner>();
                ASSERT_TRUE(fresh);
                EXPECT_NE(fresh, spawner);
                EXPECT_EQ(fresh->level, 1);
                EXPECT_EQ(count<ZubrikBoss>(), 0u);
            });
        }
    });
    launch(400);
    // Without this, a run in which the shop never opened would pass, since the checks above are
    // queued only once the menu is found.
    ASSERT_NE(lost_at, -1);
    auto const destroyed = lines_starting("Destroying ");
    auto position_of = [&](std::string const& prefix) {
        for (std::size_t i = 0; i < destroyed.size(); ++i)
            if (destroyed[i].rfind(prefix, 0) == 0)
                return static_cast<long>(i);
        return -1L;
    };
    // Destruction follows spawn order: spawner, shopkeeper, menu. Each one's notifier can
    // therefore reach an owner that is already destroyed, which is the case checked above.
    EXPECT_LT(position_of("Destroying CoinSpawner"), position_of("Destroying ZubrikBoss"));
    EXPECT_LT(position_of("Destroying ZubrikBoss"), position_of("Destroying PowerupMenu"));
}

TEST_F(PlaythroughTest, the_escape_pause_freezes_the_game_and_the_second_escape_resumes_it) {
    press_left(1, 640, 360);
    release_left(2, 640, 360);
    platform().queue_event(30, Event::key_press(SDLK_SPACE));
    platform().queue_event(40, Event::key_press(SDLK_ESCAPE));
    platform().queue_event(41, Event::key_release(SDLK_ESCAPE));
    platform().queue_event(200, Event::key_press(SDLK_ESCAPE));
    double coin_x = 0;
    std::size_t dragons = 0;
    at_frame(41, [&] {
        coin_x = single<ClassicCoinEntity>()->position().x;
        dragons = count<DragonEntity>();
        EXPECT_EQ(the_game().time_factor, 0);
    });
    each_frame([&](int frame) {
        // The reference values are taken at frame 41, the first check after the pause, and must
        // hold through frame 199, the last before the second Escape. Space is down from frame 30
        // and never released, so a constant dragon count also shows that a held fire key does
        // nothing while time stands still.
        if (frame > 41 && frame < 200) {
            EXPECT_EQ(single<ClassicCoinEntity>()->position().x, coin_x) << "frame " << frame;
            EXPECT_EQ(count<DragonEntity>(), dragons) << "frame " << frame;
        }
    });
    at_frame(260, [&] {
        EXPECT_EQ(the_game().time_factor, 1);
        auto coin = single<ClassicCoinEntity>();
        ASSERT_TRUE(coin);
        EXPECT_GT(coin->position().x, coin_x);
    });
    launch(261);
}

} // namespace
} // namespace vorlix
