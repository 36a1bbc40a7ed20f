/*
 * Runs coins and wizard shots frame by frame and checks where they go, what they draw from the
 * random source and what they cost the player. A test registers its per-frame checks first and
 * then calls run, whose setup queues random answers and spawns the entities; the checks reach
 * those entities through variables captured by reference. Queued answers have to stand in the
 * order in which the constructors ask: the size for a classic coin, the cooldown and then the size
 * for a wizard coin.
 */
#include "game/coins.h"

#include "engine/assets.h"
#include "game/counters.h"
#include "game/fire.h"
#include "support/gameplay.h"
#include "support/probes.h"

#include <algorithm>
#include <ostream>
#include <set>

namespace vorlix {

[[maybe_unused]] static void PrintTo(Vector2 const& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ")";
}

namespace {

using Draws = std::vector<std::pair<int, int>>;

// Frame 0 runs with a delta time of 1/60 s, later frames with the platform's frame time.

class ClassicCoinTest : public testing::GameplayFixture {};

TEST_F(ClassicCoinTest, a_classic_coin_draws_its_size_and_drifts_right_at_200_pixels_per_second) {
    RefPtr<ClassicCoinEntity> coin;
    std::vector<double> xs;
    each_frame([&](int) { xs.push_back(coin->position().x); });
    run(2, [&] {
        random().queue(40);
        coin = world().spawn_entity(make<ClassicCoinEntity>(0, 300));
        EXPECT_EQ(coin->position(), Vector2(0, 300));
    });
    // One request in two frames: the constructor asks for a size from 32 to 64, and drifting draws
    // nothing.
    EXPECT_EQ(random().requests(), (Draws{{32, 64}}));
    EXPECT_EQ(coin->reward, 1);
    EXPECT_EQ(coin->size, 40);
    // Pointers are compared, not pixels: asking for the same file at 40 by 40 has to return the
    // very image the coin holds.
    EXPECT_EQ(coin->huge_coin_sprite.ptr(), assets::scaled_sprite("classic_coin.png", 40, 40).ptr());
    auto const sprite = coin->get_component<VorlixSprite>();
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->image.ptr(), coin->huge_coin_sprite.ptr());
    EXPECT_EQ(sprite->layer, 0);
    auto const hit_box = coin->get_component<CollisionHitBox>();
    ASSERT_TRUE(hit_box);
    EXPECT_TRUE(hit_box->follow_sprite_rect);
    EXPECT_FALSE(hit_box->draw_box);
    ASSERT_EQ(xs.size(), 2u);
    EXPECT_DOUBLE_EQ(xs[0], 200.0 / 60);
    EXPECT_DOUBLE_EQ(xs[1], 200.0 / 60 + 200 * 0.016);
    EXPECT_EQ(coin->position().y, 300);
}

// The coin overlaps the fire in all three frames, so a rule between the two would show as a death,
// a moved fire or a changed life or score.
TEST_F(ClassicCoinTest, a_classic_coin_and_the_fire_ignore_each_other) {
    RefPtr<FireEntity> fire;
    RefPtr<ClassicCoinEntity> coin;
    run(3, [&] {
        fire = world().spawn_entity(make<FireEntity>(1024, 315));
        random().queue(40);
        coin = world().spawn_entity(make<ClassicCoinEntity>(1030, 330));
    });
    EXPECT_TRUE(coin->is_alive());
    EXPECT_DOUBLE_EQ(coin->position().x, 1030 + 200.0 / 60 + 2 * 200 * 0.016);
    EXPECT_TRUE(fire->is_alive());
    EXPECT_EQ(fire->position(), Vector2(1024, 315));
    EXPECT_EQ(life, 1);
    EXPECT_EQ(score, 0);
}

enum class Mover { Classic, Shot };

struct EscapeCase {
    friend void PrintTo(EscapeCase const& c, std::ostream* os) { *os << c.name; }
    char const* name;
    Mover mover;
    // Where the mover is spawned; after is its x one frame later.
    double x;
    double after;
    bool escapes;
};

class CoinEscapeTest : public testing::GameplayFixture, public ::testing::WithParamInterface<EscapeCase> {};

// One frame of 0.125 s moves a classic coin by exactly 25 pixels and a shot by 75.
TEST_P(CoinEscapeTest, passing_the_line_destroys_it_and_then_costs_the_life) {
    auto const& param = GetParam();
    RefPtr<testing::ProbeEntity> earlier;
    RefPtr<Entity> mover;
    run(1, [&] {
        // 0.125 has an exact binary form, so 200 * 0.125 = 25 and 600 * 0.125 = 75 carry no
        // rounding and positions right at the line can be compared with EXPECT_EQ.
        the_game().delta_time = 0.125;
        // The probe is older than the mover. If both were destroyed together in order of creation,
        // the probe's line would come first in the log.
        earlier = world().spawn_entity(make<testing::ProbeEntity>());
        if (param.mover == Mover::Classic) {
            random().queue(40);
            mover = world().spawn_entity(make<ClassicCoinEntity>(param.x, 300));
        } else {
            mover = world().spawn_entity(make<WizardProjectileEntity>(param.x, 300));
        }
    });
    EXPECT_EQ(mover->position().x, param.after);
    // The line itself still counts as inside: a coin at 1280 lives, one at 1280.5 is destroyed and
    // takes the life from 1 to 0.
    EXPECT_EQ(mover->is_alive(), !param.escapes);
    EXPECT_EQ(life, param.escapes ? 0 : 1);
    EXPECT_EQ(game_over, param.escapes);
    EXPECT_EQ(count<RestartButtonEntity>(), param.escapes ? 1u : 0u);
    if (param.escapes) {
        // Gone before the life was lowered: the game over found it destroyed already.
        auto const destroyed = lines_starting("Destroying ");
        auto const mover_line =
            std::find(destroyed.begin(), destroyed.end(), "Destroying " + mover->to_string());
        auto const earlier_line =
            std::find(destroyed.begin(), destroyed.end(), "Destroying " + earlier->to_string());
        // Both searches must succeed before the iterators are compared: a probe line that was not
        // found would be end(), and the less-than check would then pass without proving anything.
        ASSERT_NE(mover_line, destroyed.end());
        ASSERT_NE(earlier_line, destroyed.end());
        EXPECT_LT(mover_line, earlier_line);
    }
}

// Each mover has one case that lands on its line and one half a pixel past it. GoogleTest accepts
// just letters, digits and underscores in these names, hence 1280_5 for 1280.5.
INSTANTIATE_TEST_SUITE_P(
    Coin, CoinEscapeTest,
    ::testing::Values(EscapeCase{"classic_coin_at_1280_stays", Mover::Classic, 1255, 1280, false},
                      EscapeCase{"classic_coin_at_1280_5_escapes", Mover::Classic, 1255.5, 1280.5, true},
                      EscapeCase{"shot_at_1200_stays", Mover::Shot, 1125, 1200, false},
                      EscapeCase{"shot_at_1200_5_escapes", Mover::Shot, 1125.5, 1200.5, true}),
    [](auto const& info) { return std::string(info.param.name); });

class WizardCoinTest : public testing::GameplayFixture {};

TEST_F(WizardCoinTest, a_wizard_coin_draws_its_cooldown_then_its_size) {
    RefPtr<WizardCoinEntity> coin;
    run(1, [&] {
        random().queue({2, 50});
        // Made first and spawned later, so the fields are read before a tick can move the coin or
        // run the timer down.
        coin = make<WizardCoinEntity>(100, 300);
        EXPECT_EQ(coin->reward, 2);
        EXPECT_EQ(coin->shoot_cooldown, 2);
        EXPECT_EQ(coin->timer, 2.0);
        EXPECT_EQ(coin->size, 50);
        EXPECT_EQ(coin->position(), Vector2(100, 300));
        EXPECT_EQ(coin->position_backup, Vector2(100, 300));
        world().spawn_entity(coin);
    });
    EXPECT_EQ(random().requests(), (Draws{{1, 2}, {32, 64}}));
    EXPECT_EQ(coin->huge_coin_sprite.ptr(), assets::scaled_sprite("wizard_coin.png", 50, 50).ptr());
    auto const sprite = coin->get_component<VorlixSprite>();
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->image.ptr(), coin->huge_coin_sprite.ptr());
    auto const hit_box = coin->get_component<CollisionHitBox>();
    ASSERT_TRUE(hit_box);
    EXPECT_TRUE(hit_box->follow_sprite_rect);
    EXPECT_FALSE(hit_box->draw_box);
}

TEST_F(WizardCoinTest, a_wizard_coin_drifts_until_a_tick_begins_at_the_shooting_line) {
    struct Case {
        double x;
        double xs[3];
        double timers[3];
    };
    double const first = 2 - 1.0 / 60;
    // A tick either drifts or counts, depending on where the coin is when it begins. From 570 the
    // coin reaches 573.33 in frame 0, still left of 575, so frame 1 moves it on to 576.53 with the
    // timer untouched; frame 2 begins past the line and takes off 0.016. A coin that starts at 700
    // is not pulled back.
    std::vector<Case> const cases{
        // Stops past the line, where it is; the timer runs from the next tick on.
        {570, {570 + 200.0 / 60, 570 + 200.0 / 60 + 3.2, 570 + 200.0 / 60 + 3.2}, {2, 2, 2 - 0.016}},
        {575, {575, 575, 575}, {first, first - 0.016, first - 0.032}},
        {0, {200.0 / 60, 200.0 / 60 + 3.2, 200.0 / 60 + 6.4}, {2, 2, 2}},
        {700, {700, 700, 700}, {first, first - 0.016, first - 0.032}},
    };
    std::vector<RefPtr<WizardCoinEntity>> coins;
    std::vector<std::vector<double>> xs(cases.size());
    std::vector<std::vector<double>> timers(cases.size());
    each_frame([&](int) {
        for (std::size_t i = 0; i < coins.size(); ++i) {
            xs[i].push_back(coins[i]->position().x);
            timers[i].push_back(coins[i]->timer);
        }
    });
    run(3, [&] {
        // The index ties a coin to its case, so the spawn order has to match cases. Rows 100
        // pixels apart keep the coins, 40 pixels high, from touching.
        for (std::size_t i = 0; i < cases.size(); ++i) {
            random().queue({2, 40});
            coins.push_back(
                world().spawn_entity(make<WizardCoinEntity>(cases[i].x, 100.0 * static_cast<double>(i))));
        }
    });
    // No tremble and no shot: nothing drawn after the constructors.
    EXPECT_EQ(random().requests().size(), 2 * cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].x);
        for (std::size_t frame = 0; frame < 3; ++frame) {
            EXPECT_DOUBLE_EQ(xs[i][frame], cases[i].xs[frame]) << "frame " << frame;
            EXPECT_DOUBLE_EQ(timers[i][frame], cases[i].timers[frame]) << "frame " << frame;
        }
        EXPECT_EQ(coins[i]->position().y, 100.0 * static_cast<double>(i));
        // While the coin drifts, the rest position has to keep up; a stale one would throw the
        // coin back at its first tremble.
        EXPECT_EQ(coins[i]->position_backup, coins[i]->position());
    }
}

TEST_F(WizardCoinTest, a_wizard_coin_shoots_once_per_cooldown_after_half_a_second_of_trembling) {
    // 17 ms frames. From the line, with a cooldown of 2 s: the timer drops below 0.5 in
    // frame 88 and runs out in frame 117 (2 - 1/60 - 117 * 0.017 < 0); from each shot on,
    // the tremble starts 89 frames later and the next shot comes 118 frames later.
    platform().set_default_frame_ms(17);
    RefPtr<WizardCoinEntity> coin;
    std::vector<int> shots;
    std::vector<int> trembles;
    // A shot stays in the world for many frames, so it counts as new when its id is above the
    // highest one seen. This needs ids that grow from shot to shot.
    int last_shot = -1;
    Vector2 const rest{575, 300};
    // A trembling frame is recognised by the coin being off its rest place. That works because the
    // fallback gives +4 for both offsets; a drawn (0, 0) would look like a coin at rest. In the
    // frame of a shot the coin is back at rest, so that frame is not recorded.
    each_frame([&](int frame) {
        if (coin->position() != rest)
            trembles.push_back(frame);
        EXPECT_EQ(coin->position_backup, rest) << "frame " << frame;
        for (auto const& shot : world().get_entities<WizardProjectileEntity>()) {
            if (shot->id > last_shot) {
                last_shot = shot->id;
                shots.push_back(frame);
            }
        }
    });
    // The timer restarts at the full 2.0; the overshoot of about 0.0057 s is not carried over.
    // That makes the gap between shots 118 frames, since 117 * 0.017 = 1.989 falls short of 2 and
    // 118 * 0.017 = 2.006 does not.
    at_frame(117, [&] {
        auto const flying = world().get_entities<WizardProjectileEntity>();
        ASSERT_EQ(flying.size(), 1u);
        // Shot from the trembling place (+4, +4), its y moved by -19, and moved once.
        EXPECT_DOUBLE_EQ(flying[0]->position().x, 579 + 600 * 0.017);
        EXPECT_EQ(flying[0]->position().y, 304 - 19);
        EXPECT_EQ(coin->timer, 2.0);
    });
    // The last frame is 359, shortly after the third shot. By then the first two have passed x
    // 1200, which takes 61 moves of 10.2 pixels from 579.
    run(360, [&] {
        // Lost shots must not end the game here.
        basic_life(10);
        random().queue({2, 40});
        coin = world().spawn_entity(make<WizardCoinEntity>(575, 300));
        // Every later draw at the top of its range: tremble offsets of +4, shots 19 higher.
        random().set_fallback([](int, int high) { return high; });
    });
    EXPECT_EQ(shots, (std::vector<int>{117, 235, 353}));
    std::vector<int> expected;
    // A span ends in the frame before its shot. The first one, 88 to 116, shifted by 118 gives the
    // second, and again the third: 29 frames each, 87 in all.
    for (auto const& [from, to] : {std::pair{88, 116}, std::pair{206, 234}, std::pair{324, 352}})
        for (int frame = from; frame <= to; ++frame)
            expected.push_back(frame);
    EXPECT_EQ(trembles, expected);
    std::size_t tremble_draws = 0;
    std::size_t shot_draws = 0;
    for (auto const& draw : random().requests()) {
        tremble_draws += draw == std::pair{-4, 4};
        shot_draws += draw == std::pair{-19, 19};
    }
    // One draw for x and one for y in each of the 87 trembling frames make 174; a shot adds a
    // single draw for its height.
    EXPECT_EQ(tremble_draws, 2 * expected.size());
    EXPECT_EQ(shot_draws, 3u);
}

TEST_F(WizardCoinTest, a_new_cooldown_counts_from_the_next_shot_on) {
    RefPtr<WizardCoinEntity> coin;
    // 0.05 - 1/60 - 0.032 leaves about 0.0013, so no shot yet. Frame 3 takes the timer below zero
    // and reloads it.
    at_frame(2, [&] {
        EXPECT_EQ(count<WizardProjectileEntity>(), 0u);
        EXPECT_DOUBLE_EQ(coin->timer, 0.05 - 1.0 / 60 - 2 * 0.016);
    });
    at_frame(3, [&] {
        EXPECT_EQ(count<WizardProjectileEntity>(), 1u);
        EXPECT_EQ(coin->timer, 2.0);
    });
    run(4, [&] {
        // The drawn cooldown of 1 differs from the 2 set below, so a timer reloaded to 2.0 shows
        // that the new value was used.
        random().queue({1, 40});
        coin = world().spawn_entity(make<WizardCoinEntity>(575, 300));
        coin->timer = 0.05;
        coin->set_cooldown(2);
        EXPECT_EQ(coin->shoot_cooldown, 2);
        EXPECT_EQ(coin->timer, 0.05);
        // The timer is under 0.5, so the coin trembles from the start. Offsets of 0 keep it at
        // 575; one to the left would turn the next tick into an approach and delay the shot.
        random().set_fallback([](int, int) { return 0; });
    });
}

TEST_F(WizardCoinTest, a_tremble_left_of_the_line_makes_the_next_tick_approach_instead_of_counting) {
    struct Step {
        std::pair<int, int> offsets;
        double x;
        double y;
        double timer;
    };
    double const t0 = 0.4 - 1.0 / 60;
    // The offset of one frame decides what the next one does. After -2 the coin is at 573, so
    // frame 1 approaches and the timer stays at t0; after +3 it is at 578, so frame 2 counts;
    // after -4 it is at 571, so frame 3 approaches again. Offsets are added to the rest place
    // (575, 300), not to the last position, so they do not pile up.
    std::vector<Step> const steps{
        {{-2, 0}, 573, 300, t0},
        // 573 + 3.2 first, then the tremble places it again.
        {{3, 1}, 578, 301, t0},
        {{-4, -4}, 571, 296, t0 - 0.016},
        {{0, 0}, 575, 300, t0 - 0.016},
        {{1, 2}, 576, 302, t0 - 0.032},
    };
    RefPtr<WizardCoinEntity> coin;
    each_frame([&](int frame) {
        auto const& step = steps[static_cast<std::size_t>(frame)];
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_EQ(coin->position(), Vector2(step.x, step.y));
        EXPECT_DOUBLE_EQ(coin->timer, step.timer);
        EXPECT_EQ(coin->position_backup, Vector2(575, 300));
    });
    run(static_cast<int>(steps.size()), [&] {
        random().queue({1, 40});
        coin = world().spawn_entity(make<WizardCoinEntity>(575, 300));
        coin->timer = 0.4;
        for (auto const& step : steps)
            random().queue({step.offsets.first, step.offsets.second});
    });
    // All ten queued offsets are used up: a tick that approaches draws its two as well.
    EXPECT_EQ(random().pending(), 0u);
}

TEST_F(WizardCoinTest, a_paused_coin_stops_trembling_and_trembles_later_where_it_stood) {
    // Paused in frame 3, which still runs with the last delta time; resumed in frame 10,
    // which runs with a delta time of 0.
    platform().queue_event(3, Event::key_press(SDLK_ESCAPE));
    platform().queue_event(10, Event::key_press(SDLK_ESCAPE));
    RefPtr<WizardCoinEntity> trembling;
    RefPtr<WizardCoinEntity> shooting;
    std::size_t draws_at_4 = 0;
    at_frame(2, [&] {
        EXPECT_EQ(trembling->position(), Vector2(579, 104));
        EXPECT_EQ(trembling->position_backup, Vector2(575, 100));
        EXPECT_EQ(count<WizardProjectileEntity>(), 0u);
    });
    at_frame(3, [&] {
        // The timer ran out in the first paused frame: the shot still leaves.
        auto const flying = world().get_entities<WizardProjectileEntity>();
        ASSERT_EQ(flying.size(), 1u);
        EXPECT_DOUBLE_EQ(flying[0]->position().x, 579 + 600 * 0.016);
        EXPECT_EQ(flying[0]->position().y, 404 - 19);
        EXPECT_EQ(shooting->position(), Vector2(575, 400));
    });
    // Registered ahead of the loop because the loop's own check for frame 4 already compares with
    // this count.
    at_frame(4, [&] { draws_at_4 = random().requests().size(); });
    for (int frame = 4; frame <= 9; ++frame) {
        at_frame(frame, [&] {
            // No tremble: the rest position takes the place where the coin stood.
            EXPECT_EQ(trembling->position(), Vector2(579, 104));
            EXPECT_EQ(trembling->position_backup, Vector2(579, 104));
            EXPECT_DOUBLE_EQ(trembling->timer, 0.3 - 1.0 / 60 - 3 * 0.016);
            EXPECT_EQ(random().requests().size(), draws_at_4);
            auto const flying = world().get_entities<WizardProjectileEntity>();
            ASSERT_EQ(flying.size(), 1u);
            EXPECT_DOUBLE_EQ(flying[0]->position().x, 579 + 600 * 0.016);
        });
    }
    // The tremble now goes around the new rest place, 579 + 4 and 104 + 4. A delta time of 0 does
    // not keep the offsets from being applied.
    at_frame(10, [&] {
        EXPECT_EQ(trembling->position(), Vector2(583, 108));
        EXPECT_EQ(trembling->position_backup, Vector2(579, 104));
    });
    run(11, [&] {
        // Cooldown and size for the first coin, then for the second. The timers set below separate
        // their roles: 0.3 trembles without reaching zero, while 0.05 - 1/60 - 3 * 0.016 drops
        // below zero in frame 3.
        random().queue({2, 40, 2, 40});
        trembling = world().spawn_entity(make<WizardCoinEntity>(575, 100));
        trembling->timer = 0.3;
        shooting = world().spawn_entity(make<WizardCoinEntity>(575, 400));
        shooting->timer = 0.05;
        random().set_fallback([](int, int high) { return high; });
    });
}

class WizardProjectileTest : public testing::GameplayFixture {};

TEST_F(WizardProjectileTest, a_shot_flies_right_at_600_pixels_per_second) {
    RefPtr<WizardProjectileEntity> shot;
    std::vector<double> xs;
    each_frame([&](int) { xs.push_back(shot->position().x); });
    run(2, [&] { shot = world().spawn_entity(make<WizardProjectileEntity>(580, 290)); });
    ASSERT_EQ(xs.size(), 2u);
    EXPECT_DOUBLE_EQ(xs[0], 590);
    EXPECT_DOUBLE_EQ(xs[1], 590 + 9.6);
    EXPECT_EQ(shot->position().y, 290);
    auto const sprite = shot->get_component<VorlixSprite>();
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->image.ptr(), assets::scaled_sprite("wizard_projectile.png", 94, 38).ptr());
    auto const hit_box = shot->get_component<CollisionHitBox>();
    ASSERT_TRUE(hit_box);
    EXPECT_TRUE(hit_box->follow_sprite_rect);
    EXPECT_FALSE(hit_box->draw_box);
}

TEST_F(WizardProjectileTest, a_shot_touching_the_fire_is_destroyed_and_nothing_else_happens) {
    RefPtr<FireEntity> fire;
    RefPtr<WizardProjectileEntity> shot;
    // The two overlap from the start, and the shot is gone by the end of frame 0. The unchanged
    // life below shows that a shot stopped by the fire costs nothing.
    at_frame(0, [&] { EXPECT_FALSE(shot->is_alive()); });
    run(2, [&] {
        fire = world().spawn_entity(make<FireEntity>(1024, 315));
        shot = world().spawn_entity(make<WizardProjectileEntity>(1000, 330));
    });
    EXPECT_TRUE(fire->is_alive());
    EXPECT_EQ(fire->position(), Vector2(1024, 315));
    EXPECT_FALSE(fire->click_allowed);
    EXPECT_EQ(life, 1);
    EXPECT_EQ(score, 0);
    EXPECT_FALSE(game_over);
    EXPECT_EQ(count<DragonEntity>(), 0u);
}

TEST_F(WizardProjectileTest, a_shot_passes_through_coins_dragons_and_other_shots) {
    std::vector<RefPtr<Entity>> crowd;
    run(2, [&] {
        // In spawn order: 32 is the classic coin's size, 2 and 40 are the wizard coin's cooldown
        // and size.
        random().queue({32, 2, 40});
        crowd.push_back(world().spawn_entity(make<WizardProjectileEntity>(300, 300)));
        crowd.push_back(world().spawn_entity(make<ClassicCoinEntity>(310, 310)));
        crowd.push_back(world().spawn_entity(make<WizardCoinEntity>(320, 300)));
        crowd.push_back(world().spawn_entity(make<WizardProjectileEntity>(330, 310)));
        // Far from the coins: a dragon there would destroy them.
        crowd.push_back(world().spawn_entity(make<WizardProjectileEntity>(300, 600)));
        crowd.push_back(world().spawn_entity(make<DragonEntity>(1, 320, 600)));
    });
    for (auto const& entity : crowd)
        EXPECT_TRUE(entity->is_alive()) << entity->to_string();
    EXPECT_EQ(life, 1);
    EXPECT_EQ(score, 0);
}

struct FrameCase {
    friend void PrintTo(FrameCase const& c, std::ostream* os) { *os << c.name; }
    char const* name;
    double delta_time;
    bool blocked;
};

class WizardProjectileFrameTest : public testing::GameplayFixture,
                                  public ::testing::WithParamInterface<FrameCase> {};

// A shot whose right edge touches the fire's left edge: one long frame later the two
// overlap only when the shot moved less than the 184 pixels of their widths together.
TEST_P(WizardProjectileFrameTest, a_long_frame_can_carry_a_shot_past_the_fire) {
    auto const& param = GetParam();
    RefPtr<WizardProjectileEntity> shot;
    // A shot that got through is at 1122 + 9.6 = 1131.6 in frame 1, still short of 1200, so the
    // life is 1 in both cases.
    at_frame(1, [&] {
        EXPECT_EQ(shot->is_alive(), !param.blocked);
        EXPECT_EQ(life, 1);
    });
    // Ten frames are just enough for the loss: from 1122 after frame 0, eight moves of 9.6 reach
    // 1198.8 and the ninth reaches 1208.4.
    run(10, [&] {
        // Sets the length of frame 0. With 0.30 s the shot moves 180 pixels to 1110, short of the
        // fire's right edge at 1114; with 0.32 s it moves 192 to 1122 and is clear of it.
        the_game().delta_time = param.delta_time;
        world().spawn_entity(make<FireEntity>(1024, 315));
        shot = world().spawn_entity(make<WizardProjectileEntity>(930, 330));
    });
    // A shot that got past the fire costs the life once its x passes 1200.
    EXPECT_EQ(life, param.blocked ? 1 : 0);
    EXPECT_EQ(game_over, !param.blocked);
}

INSTANTIATE_TEST_SUITE_P(Wizard, WizardProjectileFrameTest,
                         ::testing::Values(FrameCase{"a_frame_of_0_30_s_meets_the_fire", 0.30, true},
                                           FrameCase{"a_frame_of_0_32_s_jumps_it", 0.32, false}),
                         [](auto const& info) { return std::string(info.param.name); });

} // namespace
} // namespace vorlix
