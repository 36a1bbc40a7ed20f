/*
 * Checks the global counters score, enemy and life, and the three texts that show them on screen.
 * Most tests register callbacks with at_frame first and then call run, which builds a game through
 * the given function and plays that many frames, so the callbacks execute only inside run. They
 * see the state after the texts have ticked, which is why a counter changed in a callback shows up
 * in the next frame's picture. Pictures are compared pixel by pixel with a fresh rendering of the
 * expected words. Since constructing a text resets its own counter, tests that need a special
 * value set it after the texts are made.
 */
#include "game/counters.h"

#include "engine/assets.h"
#include "engine/fonts.h"
#include "game/coins.h"
#include "game/fire.h"
#include "game/grounds.h"
#include "game/powerup_menu.h"
#include "support/gameplay.h"

#include <ostream>

namespace vorlix {

// GoogleTest picks this up when it prints a Vector2 in a failed comparison, so the message shows
// coordinates. The calls come only from its templates, hence maybe_unused.
[[maybe_unused]] static void PrintTo(Vector2 const& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ")";
}

namespace {

using testing::GameplayFixture;

constexpr Color WHITE{255, 255, 255};
constexpr Color RED{255, 0, 0};

::testing::AssertionResult same_picture(Surface const& shown, Surface const& expected) {
    // The sizes have to match before the loop, because it takes its bounds from the shown picture
    // and reads the expected one at the same coordinates.
    if (shown.width() != expected.width() || shown.height() != expected.height())
        return ::testing::AssertionFailure() << "the picture is " << shown.width() << "x" << shown.height()
                                             << ", expected " << expected.width() << "x" << expected.height();
    // Scanning row by row and leaving at the first mismatch means the message names the topmost
    // differing pixel, and the leftmost one in that row.
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (!(shown.pixel(x, y) == expected.pixel(x, y)))
                return ::testing::AssertionFailure() << "the pictures differ at (" << x << ", " << y << ")";
    return ::testing::AssertionSuccess();
}

// The text's picture is `words` in `color`, as the default font draws them.
::testing::AssertionResult shows(CounterTextEntity const& text, std::string const& words, Color color) {
    // The expected picture is drawn at the moment of the check, so a change of the default font
    // alters both sides alike and does not break the tests.
    auto const expected = fonts::default_font().render(words, color);
    auto result = same_picture(*text.text_sprite->image, *expected);
    // A failure from same_picture knows only sizes or coordinates; the words are appended here so
    // the message also tells which text was wanted.
    if (!result)
        result << " (expected \"" << words << "\")";
    return result;
}

// Where the score text's picture starts so that it is centred in the 1280-pixel window.
double centred_x(std::string const& words) {
    // Dividing as double keeps the half pixel: a text 101 pixels wide starts at 589.5, one 100
    // pixels wide at 590.
    return (1280.0 - fonts::default_font().render(words, WHITE)->width()) / 2;
}

// Gives the place of a sprite in the renderer's world group, found by identity and not by equal
// contents. Tests compare two such places to learn which sprite comes first in the group.
std::size_t draw_index(Sprite const& sprite) {
    auto const& sprites = game().renderer->group(RenderingGroup::DEFAULT).sprites();
    for (std::size_t i = 0; i < sprites.size(); ++i)
        if (sprites[i].ptr() == &sprite)
            return i;
    // ADD_FAILURE marks the test as failed but does not leave the function, so a value must still
    // be returned. The size is one past the last valid index and can't be mistaken for a real
    // place.
    ADD_FAILURE() << "the sprite is not in the world group";
    return sprites.size();
}

// Builds a game whose spawner gets the lowest value of every draw.
class CounterFixture : public GameplayFixture {
protected:
    // Kept as a std::function member so that tests can hand it straight to run. The body executes
    // when run calls it, not when the fixture is built.
    std::function<void()> start_game = [this] {
        // The fallback has to be in place before game_start, so that draws made while the game is
        // being built already get the low end of their range.
        random().set_fallback([](int low, int) { return low; });
        game_start();
    };
};

class CounterTest : public CounterFixture {};

// The steps share the global counters and build on each other, so each row lists the totals left
// by all rows before it: 12, then 12 + 5 = 17, then 17 - 20 = -3. Moving or removing a row changes
// the expected values below it.
TEST_F(CounterTest, setters_set_and_modifiers_add_without_bounds) {
    struct Step {
        char const* name;
        std::function<void()> action;
        int score;
        int enemy;
        int life;
    };
    // The first row does nothing and so demands that the counters stand at 0, 0 and 1 when the
    // test begins.
    std::vector<Step> const steps{
        {"start values", [] {}, 0, 0, 1},
        {"basic_score", [] { basic_score(12); }, 12, 0, 1},
        {"add_score adds", [] { add_score(5); }, 17, 0, 1},
        {"add_score with a negative value", [] { add_score(-20); }, -3, 0, 1},
        {"basic_enemy", [] { basic_enemy(30); }, -3, 30, 1},
        {"modify_enemy pays", [] { modify_enemy(-30); }, -3, 0, 1},
        {"modify_enemy below 0", [] { modify_enemy(-1); }, -3, -1, 1},
        {"basic_life", [] { basic_life(4); }, -3, -1, 4},
        {"modify_life that stays above 0", [] { modify_life(-3); }, -3, -1, 1},
        {"modify_life raises", [] { modify_life(2); }, -3, -1, 3},
        {"basic_life to 0 is only a setter", [] { basic_life(0); }, -3, -1, 0},
    };
    // No game is running: a call of end_game here would break.
    for (auto const& step : steps) {
        SCOPED_TRACE(step.name);
        step.action();
        EXPECT_EQ(score, step.score);
        EXPECT_EQ(enemy, step.enemy);
        EXPECT_EQ(life, step.life);
        // Checked after each step, including the last one: basic_life(0) leaves a life of 0
        // without setting game_over.
        EXPECT_FALSE(game_over);
    }
}

struct LifeCase {
    friend void PrintTo(LifeCase const& c, std::ostream* os) { *os << c.name; }
    char const* name;
    // The starting value, put in place with basic_life; amount is then passed to modify_life, and
    // after is the plain sum of the two.
    int life;
    int amount;
    int after;
    bool ends;
};

// WithParamInterface adds only the parameter, because the GoogleTest base class already comes in
// through the fixture.
class CounterLifeTest : public CounterFixture, public ::testing::WithParamInterface<LifeCase> {};

TEST_P(CounterLifeTest, modify_life_ends_the_game_within_the_call_at_0_or_below) {
    auto const& param = GetParam();
    // The expectations sit in a callback. If frame 0 were not played they would be skipped
    // silently, so the flag is tested once run has returned.
    bool checked = false;
    at_frame(0, [&] {
        // Overwrites the life of 1 that the new game started with. No tick lies between this call
        // and the checks below, so what they see was done by modify_life itself and not by the
        // life text.
        basic_life(param.life);
        modify_life(param.amount);
        EXPECT_EQ(life, param.after);
        EXPECT_EQ(game_over, param.ends);
        EXPECT_EQ(count<RestartButtonEntity>(), param.ends ? 1u : 0u);
        // The life text goes with the game: no frame shows the lost life.
        EXPECT_EQ(count<LifeText>(), param.ends ? 0u : 1u);
        // The fire leaves the world together with the life text, while the score text stays in
        // both outcomes.
        EXPECT_EQ(count<FireEntity>(), param.ends ? 0u : 1u);
        EXPECT_EQ(count<ScoreText>(), 1u);
        // Compares addresses, which works because assets::grounds hands out the same picture for
        // the same name.
        EXPECT_EQ(the_game().renderer->background().ptr(),
                  assets::grounds(param.ends ? "game_over.png" : "background.png").ptr());
        checked = true;
    });
    run(1, start_game);
    EXPECT_TRUE(checked);
}

// The result decides, not the direction of the change: 0 + 0 = 0 ends the game although nothing
// was lost, and -3 + 2 = -1 ends it although life was raised. A result of 1 keeps it running.
INSTANTIATE_TEST_SUITE_P(Counter, CounterLifeTest,
                         ::testing::Values(LifeCase{"the_only_life_lost", 1, -1, 0, true},
                                           LifeCase{"one_of_two_lives_lost", 2, -1, 1, false},
                                           LifeCase{"nothing_lost", 1, 0, 1, false},
                                           LifeCase{"nothing_lost_at_0", 0, 0, 0, true},
                                           LifeCase{"more_than_the_life_lost", 1, -3, -2, true},
                                           LifeCase{"raised_but_still_below_1", -3, 2, -1, true}),
                         [](auto const& info) { return std::string(info.param.name); });

// The first call takes the starting life from 1 to 0 and ends the game. The second goes on to -1,
// and must not add a second restart button or touch the entities and the background.
TEST_F(CounterTest, modify_life_after_the_game_over_changes_only_the_counter) {
    bool checked = false;
    at_frame(0, [&] {
        modify_life(-1);
        // A failed ASSERT leaves only this lambda, not the test. The flag then stays false, and
        // the check after run fails as well.
        ASSERT_TRUE(game_over);
        auto const entities = world().get_entities();
        auto const background = the_game().renderer->background();
        modify_life(-1);
        EXPECT_EQ(life, -1);
        EXPECT_TRUE(game_over);
        EXPECT_EQ(world().get_entities().size(), entities.size());
        EXPECT_EQ(count<RestartButtonEntity>(), 1u);
        EXPECT_EQ(count<ScoreText>(), 1u);
        EXPECT_EQ(the_game().renderer->background().ptr(), background.ptr());
        checked = true;
    });
    run(1, start_game);
    EXPECT_TRUE(checked);
}

class CounterTextTest : public CounterFixture {};

TEST_F(CounterTextTest, a_new_game_shows_the_three_counters_in_its_first_frame) {
    bool checked = false;
    at_frame(0, [&] {
        auto const score_text = single<ScoreText>();
        auto const enemy_text = single<EnemyText>();
        auto const life_text = single<LifeText>();
        // The table below dereferences all three pointers, so a missing text has to stop the
        // callback here.
        ASSERT_TRUE(score_text && enemy_text && life_text);
        // The text member is a reference, valid because the three pointers above keep the entities
        // alive for the whole callback.
        struct Expected {
            char const* name;
            CounterTextEntity& text;
            std::string words;
            Color color;
            Vector2 position;
            int layer;
            bool survives;
        };
        // Only the score's x depends on its words; the other two texts stand at fixed places.
        std::vector<Expected> const expected{
            {"score", *score_text, "SCORE : 0", WHITE, {centred_x("SCORE : 0"), 670}, 200, true},
            {"enemy", *enemy_text, "ENEMY : 0", WHITE, {1161, 612}, 300, false},
            {"life", *life_text, "LIFE : 1", RED, {1161, 28}, 300, false},
        };
        for (auto const& e : expected) {
            SCOPED_TRACE(e.name);
            EXPECT_TRUE(shows(e.text, e.words, e.color));
            EXPECT_EQ(e.text.position(), e.position);
            auto const& sprite = *e.text.text_sprite;
            // The sprite's rectangle holds whole pixels while the entity's position is a double.
            // The cast cuts the fraction off, so a start of 589.5 is drawn at 589.
            EXPECT_EQ(sprite.rect.x, static_cast<int>(e.position.x));
            EXPECT_EQ(sprite.rect.y, static_cast<int>(e.position.y));
            EXPECT_EQ(sprite.layer, e.layer);
            EXPECT_EQ(sprite.group, RenderingGroup::DEFAULT);
            EXPECT_TRUE(the_game().renderer->group(RenderingGroup::DEFAULT).has(sprite));
            // Casting to a reference throws std::bad_cast if a text lacks the SurvivesGameOver
            // interface, so the line tests for the interface as well as for its answer.
            EXPECT_EQ(dynamic_cast<SurvivesGameOver&>(e.text).survive_game_over(), e.survives);
        }
        // The remembered values already equal the counters, which shows that each text has
        // rendered in the first frame.
        EXPECT_EQ(score_text->previous_score, 0);
        EXPECT_EQ(enemy_text->previous_enemy, 0);
        EXPECT_EQ(life_text->previous_life, 1);
        // The score text shares the foreground's layer and joined it later; the others lie above.
        auto const foreground = single<Foreground>();
        ASSERT_TRUE(foreground);
        EXPECT_LT(draw_index(*foreground->foreground), draw_index(*score_text->text_sprite));
        EXPECT_LT(draw_index(*score_text->text_sprite), draw_index(*enemy_text->text_sprite));
        // These two share layer 300, so their order in the group does not come from the layer.
        EXPECT_LT(draw_index(*enemy_text->text_sprite), draw_index(*life_text->text_sprite));
        checked = true;
    });
    run(1, start_game);
    EXPECT_TRUE(checked);
}

// Makes each text twice, at its default place and at a given one, and checks it before any tick.
// Only the counter that belongs to the text may change: a new score text turns 40, 41, 42 into 0,
// 41, 42.
TEST_F(CounterTextTest, constructing_a_text_resets_its_counter_and_starts_on_a_placeholder) {
    struct Made {
        char const* name;
        std::function<RefPtr<CounterTextEntity>()> make_text;
        int score;
        int enemy;
        int life;
        Vector2 position;
        int layer;
        // The remembered value before the first tick. It differs from the reset counter (-1
        // against 0, or 0 against 1 for life), so the first tick sees a change and renders.
        int previous;
    };
    // Each text type names its remembered value differently. The last cast is to a reference, so a
    // type other than these three would throw instead of giving a wrong number.
    auto const previous_of = [](CounterTextEntity const& text) {
        if (auto const* s = dynamic_cast<ScoreText const*>(&text))
            return s->previous_score;
        if (auto const* e = dynamic_cast<EnemyText const*>(&text))
            return e->previous_enemy;
        return dynamic_cast<LifeText const&>(text).previous_life;
    };
    // Declared outside run because the sprites are looked at again after the frames have been
    // played.
    std::vector<RefPtr<CounterTextEntity>> texts;
    run(1, [&] {
        std::vector<Made> const made{
            {"score", [] { return make<ScoreText>(); }, 0, 41, 42, {0, 670}, 200, -1},
            {"enemy", [] { return make<EnemyText>(); }, 40, 0, 42, {1161, 612}, 300, -1},
            {"life", [] { return make<LifeText>(); }, 40, 41, 1, {1161, 28}, 300, 0},
            {"score elsewhere", [] { return make<ScoreText>(100); }, 0, 41, 42, {0, 100}, 200, -1},
            {"enemy elsewhere", [] { return make<EnemyText>(5, 6); }, 40, 0, 42, {5, 6}, 300, -1},
            {"life elsewhere", [] { return make<LifeText>(7, 8); }, 40, 41, 1, {7, 8}, 300, 0},
        };
        for (auto const& m : made) {
            SCOPED_TRACE(m.name);
            // Three different values, none of them a reset value, make it visible which counter a
            // constructor touched. They are set again for each row because the row before has
            // changed one.
            basic_score(40);
            basic_enemy(41);
            basic_life(42);
            auto text = m.make_text();
            EXPECT_EQ(score, m.score);
            EXPECT_EQ(enemy, m.enemy);
            EXPECT_EQ(life, m.life);
            EXPECT_EQ(text->position(), m.position);
            EXPECT_EQ(previous_of(*text), m.previous);
            auto const& sprite = *text->text_sprite;
            EXPECT_EQ(sprite.image->width(), 0);
            // The sprite still lies at 0, 0 although the entity already has its position; the two
            // come together only with a tick.
            EXPECT_EQ(sprite.rect.x, 0);
            EXPECT_EQ(sprite.rect.y, 0);
            EXPECT_EQ(sprite.layer, m.layer);
            EXPECT_TRUE(the_game().renderer->group(RenderingGroup::DEFAULT).has(sprite));
            texts.push_back(text);
        }
        // The last row leaves the counters at 40, 41 and 1. Without this the spawned texts would
        // show 40 and 41 in place of the fresh values expected below.
        basic_score(0);
        basic_enemy(0);
        basic_life(1);
        // The first three entries are the texts at their default places. The others stay out of
        // the world, and texts[3] serves below as the one that was not ticked.
        for (std::size_t i = 0; i < 3; ++i)
            world().spawn_entity(texts[i]);
    });
    // The first tick renders, and the sprite follows the entity from then on.
    EXPECT_TRUE(shows(*texts[0], "SCORE : 0", WHITE));
    EXPECT_EQ(texts[0]->text_sprite->rect.x, static_cast<int>(centred_x("SCORE : 0")));
    EXPECT_EQ(texts[0]->text_sprite->rect.y, 670);
    EXPECT_TRUE(shows(*texts[1], "ENEMY : 0", WHITE));
    EXPECT_EQ(texts[1]->text_sprite->rect.x, 1161);
    EXPECT_EQ(texts[1]->text_sprite->rect.y, 612);
    EXPECT_TRUE(shows(*texts[2], "LIFE : 1", RED));
    EXPECT_EQ(texts[2]->text_sprite->rect.x, 1161);
    EXPECT_EQ(texts[2]->text_sprite->rect.y, 28);
    // Never spawned, never ticked: still on the placeholder.
    EXPECT_EQ(texts[3]->text_sprite->image->width(), 0);
}

// Uses the address of each sprite's picture to tell whether a text rendered: the same address
// means that the old picture was kept, a new one that the text was drawn again.
TEST_F(CounterTextTest, a_text_renders_again_only_when_its_counter_changed) {
    RefPtr<ScoreText> score_text;
    RefPtr<EnemyText> enemy_text;
    RefPtr<LifeText> life_text;
    std::vector<Surface*> first;
    // Reads the three pointers through references, so it may be called only after the frame 0
    // callback has filled them.
    auto images = [&] {
        return std::vector<Surface*>{score_text->text_sprite->image.ptr(),
                                     enemy_text->text_sprite->image.ptr(),
                                     life_text->text_sprite->image.ptr()};
    };
    at_frame(0, [&] {
        score_text = single<ScoreText>();
        enemy_text = single<EnemyText>();
        life_text = single<LifeText>();
        first = images();
        // Changed and changed back before the texts tick again.
        add_score(5);
        // The net change is zero. A text compares the counter with its remembered value when it
        // ticks, so it can't notice what happened in between, and frame 1 must still show the
        // first pictures.
        add_score(-5);
        modify_enemy(3);
        modify_enemy(-3);
        basic_life(4);
        basic_life(1);
    });
    at_frame(1, [&] {
        EXPECT_EQ(images(), first);
        // These changes come after the texts' tick in frame 1, so the new pictures are expected in
        // frame 2.
        add_score(7);
        modify_enemy(-2);
        basic_life(3);
    });
    at_frame(2, [&] {
        auto const now = images();
        for (std::size_t i = 0; i < now.size(); ++i)
            EXPECT_NE(now[i], first[i]) << i;
        EXPECT_TRUE(shows(*score_text, "SCORE : 7", WHITE));
        EXPECT_TRUE(shows(*enemy_text, "ENEMY : -2", WHITE));
        EXPECT_TRUE(shows(*life_text, "LIFE : 3", RED));
        EXPECT_EQ(score_text->previous_score, 7);
        EXPECT_EQ(enemy_text->previous_enemy, -2);
        EXPECT_EQ(life_text->previous_life, 3);
    });
    // Nothing changed since frame 2: the same pictures.
    std::vector<Surface*> at_two;
    // A second callback for the same frame. It records the addresses after the new rendering, so
    // frame 3 is compared with those and not with the first ones.
    at_frame(2, [&] { at_two = images(); });
    at_frame(3, [&] { EXPECT_EQ(images(), at_two); });
    run(4, start_game);
}

TEST_F(CounterTextTest, the_score_text_is_centred_again_at_every_change) {
    // A score whose text has an odd width puts the text on a half pixel.
    int odd = -1;
    // Stops at the first odd width. The value is searched for and not fixed because it depends on
    // the font's glyph widths.
    for (int value = 1; value < 1000 && odd < 0; ++value)
        if (fonts::default_font().render("SCORE : " + std::to_string(value), WHITE)->width() % 2 == 1)
            odd = value;
    ASSERT_GE(odd, 0) << "no score text of odd width";
    // Goes from a short text to a very long one and back, so the start has to move both ways. The
    // odd width must stay second, because the check for frame 2 further down relies on it.
    std::vector<int> const scores{7, odd, 12345678, 0};
    RefPtr<ScoreText> text;
    for (std::size_t i = 0; i < scores.size(); ++i) {
        // The index is captured by value because the callbacks execute in run, after this loop has
        // ended.
        at_frame(static_cast<int>(i), [&, i] {
            text = single<ScoreText>();
            basic_score(scores[i]);
        });
        // Score i is set in frame i after the tick, so its picture and place are due one frame
        // later.
        at_frame(static_cast<int>(i) + 1, [&, i] {
            std::string const words = "SCORE : " + std::to_string(scores[i]);
            SCOPED_TRACE(words);
            EXPECT_TRUE(shows(*text, words, WHITE));
            EXPECT_EQ(text->position().x, centred_x(words));
            EXPECT_EQ(text->position().y, 670);
            EXPECT_EQ(text->text_sprite->rect.x, static_cast<int>(centred_x(words)));
        });
    }
    // Entry 1, the odd width, was set in frame 1 and is shown now. Taking off the whole part must
    // leave exactly the half pixel.
    at_frame(2, [&] { EXPECT_EQ(text->position().x - static_cast<int>(text->position().x), 0.5); });
    // Four scores need five frames: the last one is set in frame 3 and checked in frame 4.
    run(static_cast<int>(scores.size()) + 1, start_game);
}

TEST_F(CounterTextTest, a_kill_shows_from_the_next_frame) {
    RefPtr<ScoreText> score_text;
    RefPtr<EnemyText> enemy_text;
    at_frame(0, [&] {
        // The kill happened in the collision pass, after the texts ticked.
        EXPECT_EQ(score, 2);
        EXPECT_EQ(enemy, 2);
        EXPECT_TRUE(shows(*score_text, "SCORE : 0", WHITE));
        EXPECT_TRUE(shows(*enemy_text, "ENEMY : 0", WHITE));
    });
    at_frame(1, [&] {
        EXPECT_TRUE(shows(*score_text, "SCORE : 2", WHITE));
        EXPECT_TRUE(shows(*enemy_text, "ENEMY : 2", WHITE));
    });
    // Builds a small world by hand, without start_game, so nothing but this dragon and this coin
    // can change the counters.
    run(2, [&] {
        score_text = world().spawn_entity(make<ScoreText>());
        enemy_text = world().spawn_entity(make<EnemyText>());
        // The wizard coin's cooldown and size, then the places of the two figures.
        random().queue({2, 40, 1150, 450, 1160, 460});
        world().spawn_entity(make<WizardCoinEntity>(700, 100));
        // Placed on the same spot as the coin, so the two already touch in frame 0.
        world().spawn_entity(make<DragonEntity>(1, 700, 100));
    });
}

// The purchase takes the price of 10 from 25 enemies. Frame 2 has only the press and still shows
// 25; the release in frame 3 pays, and the text shows 15 in that frame because it ticks after the
// events.
TEST_F(CounterTextTest, a_purchase_shows_in_the_same_frame) {
    RefPtr<EnemyText> enemy_text;
    at_frame(2, [&] { EXPECT_TRUE(shows(*enemy_text, "ENEMY : 25", WHITE)); });
    at_frame(3, [&] {
        EXPECT_EQ(enemy, 15);
        EXPECT_TRUE(shows(*enemy_text, "ENEMY : 15", WHITE));
    });
    run(4, [&] {
        auto fire = world().spawn_entity(make<FireEntity>(1024, 315));
        enemy_text = world().spawn_entity(make<EnemyText>());
        // Has to follow the making of the enemy text, which sets the counter to 0.
        basic_enemy(25);
        auto menu = world().spawn_entity(make<PowerupMenu>(fire->powers));
        auto const& button = *menu->fire_rate_upgrade_buy_button;
        // Aims at the middle of the button, taken from its real position and size, so the test
        // still hits it if the shop's layout moves.
        int const x = static_cast<int>(button.position().x + button.size().x / 2);
        int const y = static_cast<int>(button.position().y + button.size().y / 2);
        // The purchase goes through on the release, while the frame's events are taken.
        press_left(2, x, y);
        release_left(3, x, y);
    });
}

struct LifeTextCase {
    friend void PrintTo(LifeTextCase const& c, std::ostream* os) { *os << c.name; }
    char const* name;
    int life;
    bool ends;
};

class CounterLifeTextTest : public CounterFixture, public ::testing::WithParamInterface<LifeTextCase> {};

// The text's own test is narrower than that of modify_life: a life of -1 set directly is simply
// shown, while 0 ends the game.
TEST_P(CounterLifeTextTest, the_life_text_ends_the_game_only_at_a_life_of_exactly_0) {
    auto const& param = GetParam();
    RefPtr<LifeText> text;
    at_frame(0, [&] {
        text = single<LifeText>();
        // The setter does not end the game; the text's next tick does.
        basic_life(param.life);
        EXPECT_FALSE(game_over);
    });
    at_frame(1, [&] {
        EXPECT_EQ(game_over, param.ends);
        EXPECT_EQ(count<RestartButtonEntity>(), param.ends ? 1u : 0u);
        EXPECT_EQ(text->is_alive(), !param.ends);
        // When the game has ended the text is gone, so its picture is looked at only in the cases
        // that go on.
        if (!param.ends) {
            EXPECT_TRUE(shows(*text, "LIFE : " + std::to_string(param.life), RED));
        }
    });
    run(2, start_game);
}

INSTANTIATE_TEST_SUITE_P(Counter, CounterLifeTextTest,
                         ::testing::Values(LifeTextCase{"at_0", 0, true}, LifeTextCase{"below_0", -1, false},
                                           LifeTextCase{"above_0", 2, false}),
                         [](auto const& info) { return std::string(info.param.name); });

// Frame 0 changes the counters, frame 1 shows them and then loses the last life, and frame 2 looks
// at what remains. The score text must be the same entity with the same picture, not a new one
// that happens to look alike.
TEST_F(CounterTextTest, the_score_text_outlives_the_game_over_with_its_text_and_place) {
    RefPtr<ScoreText> score_text;
    RefPtr<EnemyText> enemy_text;
    RefPtr<LifeText> life_text;
    Surface* image = nullptr;
    Vector2 position;
    at_frame(0, [&] {
        add_score(3);
        modify_enemy(4);
    });
    at_frame(1, [&] {
        score_text = single<ScoreText>();
        enemy_text = single<EnemyText>();
        life_text = single<LifeText>();
        // Taken in frame 1, after the text has rendered the 3 set in frame 0. In frame 0 the
        // picture was still that of the old score.
        image = score_text->text_sprite->image.ptr();
        position = score_text->position();
        modify_life(-1);
    });
    at_frame(2, [&] {
        EXPECT_TRUE(score_text->is_alive());
        EXPECT_EQ(single<ScoreText>().ptr(), score_text.ptr());
        EXPECT_EQ(score_text->text_sprite->image.ptr(), image);
        EXPECT_TRUE(shows(*score_text, "SCORE : 3", WHITE));
        EXPECT_EQ(score_text->position(), position);
        EXPECT_EQ(score_text->text_sprite->rect.x, static_cast<int>(position.x));
        EXPECT_TRUE(the_game().renderer->group(RenderingGroup::DEFAULT).has(*score_text->text_sprite));
        // The pointers taken in frame 1 keep the destroyed texts readable, so their state can
        // still be asked for here.
        EXPECT_FALSE(enemy_text->is_alive());
        EXPECT_FALSE(life_text->is_alive());
        EXPECT_FALSE(the_game().renderer->group(RenderingGroup::DEFAULT).has(*enemy_text->text_sprite));
        EXPECT_FALSE(the_game().renderer->group(RenderingGroup::DEFAULT).has(*life_text->text_sprite));
        // The counters keep their values until a restart makes new texts.
        EXPECT_EQ(score, 3);
        EXPECT_EQ(enemy, 4);
        EXPECT_EQ(life, 0);
    });
    run(3, start_game);
}

} // namespace
} // namespace vorlix
