/*
 * Checks the fire that the player moves and shoots with, the dragons it sends out, and the figures
 * that fall when a coin is destroyed. Input is queued or held for numbered frames and callbacks
 * are registered, then run builds the world and plays the frames. A shot needs a run-out timer
 * together with either Space, or the left button plus the permission that a mouse press gives.
 * Shots are not observed directly: FireTest notes the frame in which a new dragon id turns up.
 * Many expected values follow from the frame times, so changing a speed, a cooldown or the first
 * timer shifts the frame numbers in several tests.
 */
#include "game/fire.h"

#include "engine/assets.h"
#include "game/coins.h"
#include "game/counters.h"
#include "game/powerup_menu.h"
#include "game/shopkeeper.h"
#include "support/gameplay.h"

#include <algorithm>
#include <ostream>

namespace vorlix {

// Static linkage lets each test source have its own copy of this printer without a clash at link
// time.
[[maybe_unused]] static void PrintTo(Vector2 const& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ")";
}

namespace {

// Frame 0 runs with a delta time of 1/60 s, every later frame with 16 ms: the fire's timer,
// 0.1 at the start, has run out in frame 6 (0.1 - 1/60 - 6 * 0.016 < 0), and a cooldown of
// 1 s lasts 63 frames (62 * 0.016 < 1 < 63 * 0.016).

// Takes left presses before the fire sees them, as a button would.
class LeftPressTaker final : public Entity, public EventConsumer {
    VORLIX_OBJECT(LeftPressTaker, Entity, EventConsumer)
public:
    // Returning true claims the event, so consumers asked later don't get it. Only left presses
    // are claimed; a right press or a release passes on.
    bool consume_event(Event const& event) override {
        return event.type == EventType::MouseButtonPress && event.button == MouseButton::Left;
    }
    // The fire has priority -1, and a higher number is asked first.
    int get_priority() const override { return 5; }
};

class FireTest : public testing::GameplayFixture {
protected:
    // The frames in which a dragon left: a dragon ticks in the frame of its shot.
    void record_shots() {
        // Notes a frame for each dragon whose id is above the highest seen so far, so a dragon in
        // flight is counted only once. This relies on the ids rising in the order in which the
        // world lists the dragons.
        each_frame([this](int frame) {
            for (auto const& dragon : world().get_entities<DragonEntity>()) {
                if (dragon->id > m_last_dragon) {
                    m_last_dragon = dragon->id;
                    shots.push_back(frame);
                }
            }
        });
    }
    RefPtr<FireEntity> spawn_fire(double x = 1024, double y = 315) {
        return world().spawn_entity(make<FireEntity>(x, y));
    }

    std::vector<int> shots;

private:
    // Lies below any id from 0 up, so a first dragon with id 0 is counted too.
    int m_last_dragon = -1;
};

// Checks the starting values after one frame without input. No key is held, so the fire still
// stands at its spawn point, and only the timer has moved.
TEST_F(FireTest, a_new_fire_stands_ready_with_a_fresh_ledger) {
    RefPtr<FireEntity> fire;
    run(1, [&] { fire = spawn_fire(); });
    EXPECT_EQ(fire->position(), Vector2(1024, 315));
    EXPECT_EQ(fire->powers->coins_pierced, 1);
    EXPECT_EQ(fire->powers->fire_rate, 1.0);
    EXPECT_EQ(fire->powers->fire_rate_upgrade_cost, 10);
    EXPECT_EQ(fire->powers->coins_pierced_upgrade_cost, 50);
    EXPECT_FALSE(fire->click_allowed);
    // Frame 0 ran: the timer started at 0.1.
    EXPECT_DOUBLE_EQ(fire->timer, 0.1 - 1.0 / 60);
    // Same address and not just same look: scaled_sprite returns one shared picture for the same
    // name and size.
    EXPECT_EQ(fire->huge_fire_sprite.ptr(), assets::scaled_sprite("fire.png", 90, 90).ptr());
    auto const sprite = fire->get_component<VorlixSprite>();
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->image.ptr(), fire->huge_fire_sprite.ptr());
    EXPECT_EQ(sprite->rect, Rect(1024, 315, 90, 90));
    EXPECT_EQ(sprite->layer, 0);
    auto const hit_box = fire->get_component<CollisionHitBox>();
    ASSERT_TRUE(hit_box);
    EXPECT_TRUE(hit_box->follow_sprite_rect);
    EXPECT_FALSE(hit_box->draw_box);
    EXPECT_EQ(hit_box->rect(), Rect(1024, 315, 90, 90));
    EXPECT_EQ(fire->get_priority(), -1);
    auto const& consumers = the_game().event->event_consumers;
    // The cast selects the EventConsumer part of the fire, whose address may differ from that of
    // the whole object, so that find compares like with like.
    EXPECT_NE(std::find(consumers.begin(), consumers.end(), static_cast<EventConsumer*>(fire.ptr())),
              consumers.end());
}

// Calls consume_event directly, without the event queue. The return value and the permission must
// agree: an event that is not taken must not arm the fire.
TEST_F(FireTest, any_mouse_press_arms_the_fire_and_nothing_else_reaches_it) {
    struct Case {
        char const* name;
        Event event;
        bool taken;
    };
    std::vector<Case> const cases{
        {"left press", Event::mouse_press(MouseButton::Left, 10, 10), true},
        {"right press", Event::mouse_press(MouseButton::Right, 10, 10), true},
        {"middle press", Event::mouse_press(MouseButton::Middle, 10, 10), true},
        {"left release", Event::mouse_release(MouseButton::Left, 10, 10), false},
        {"space press", Event::key_press(SDLK_SPACE), false},
        {"pointer motion", Event::mouse_motion(10, 10), false},
        {"other", Event{}, false},
    };
    run(1, [&] {
        for (auto const& c : cases) {
            SCOPED_TRACE(c.name);
            // A new fire for each case, since the permission from an earlier press would otherwise
            // still be set.
            auto fire = make<FireEntity>(1024, 315);
            EXPECT_EQ(fire->consume_event(c.event), c.taken);
            EXPECT_EQ(fire->click_allowed, c.taken);
        }
    });
}

// The press comes in frame 8, after the start timer has run out in frame 6, so the first shot
// leaves at once. The next one follows 63 frames later, in frame 71. A third would be due in frame
// 134, but the release in frame 80 has taken the permission away.
TEST_F(FireTest, a_held_left_button_after_a_press_shoots_once_per_cooldown_until_released) {
    RefPtr<FireEntity> fire;
    record_shots();
    // Pressed on empty space once the timer has run out; released in frame 80.
    press_left(8, 300, 300);
    release_left(80, 300, 300);
    at_frame(8, [&] {
        auto const dragons = world().get_entities<DragonEntity>();
        ASSERT_EQ(dragons.size(), 1u);
        // Shot from the fire's place, 30 pixels lower, and moved once in the same pass.
        EXPECT_DOUBLE_EQ(dragons[0]->position().x, 1024 - 600 * 0.016);
        EXPECT_EQ(dragons[0]->position().y, 345);
        EXPECT_EQ(dragons[0]->durability, 1);
        // The shot sets the timer to the full cooldown, and it is first reduced in the following
        // frame.
        EXPECT_EQ(fire->timer, 1.0);
        EXPECT_TRUE(fire->click_allowed);
    });
    at_frame(79, [&] { EXPECT_TRUE(fire->click_allowed); });
    // The permission is withdrawn in the very frame of the release.
    at_frame(80, [&] { EXPECT_FALSE(fire->click_allowed); });
    run(140, [&] { fire = spawn_fire(); });
    EXPECT_EQ(shots, (std::vector<int>{8, 71}));
    // The timer runs down without limit: 68 frames since the last shot.
    EXPECT_NEAR(fire->timer, 1 - 68 * 0.016, 1e-9);
}

TEST_F(FireTest, space_shoots_without_a_press_and_the_first_shot_waits_for_the_start_timer) {
    RefPtr<FireEntity> fire;
    record_shots();
    // Held beyond the end of the run, so no release takes part in this test.
    hold_key(0, 200, SDLK_SPACE);
    each_frame([&](int) { EXPECT_FALSE(fire->click_allowed); });
    // Shots are due in frame 6, when the start timer runs out, then in 6 + 63 = 69 and 69 + 63 =
    // 132, so 135 frames are enough to see three.
    run(135, [&] { fire = spawn_fire(); });
    EXPECT_EQ(shots, (std::vector<int>{6, 69, 132}));
}

// Pressed and released within one frame, Space or the left button shoots once, as a held
// press would in that frame; a tap in the cooldown is lost like a held press is.
TEST_F(FireTest, a_tap_of_space_or_the_left_button_shoots_once) {
    RefPtr<FireEntity> fire;
    record_shots();
    tap_key(8, SDLK_SPACE);
    // Falls into the cooldown of the shot from frame 8, which lasts until frame 71, so it gives no
    // dragon. The taps in frames 80 and 150 each come after the cooldown has ended.
    tap(30, 300, 300);
    tap(80, 300, 300);
    tap_key(150, SDLK_SPACE);
    at_frame(81, [&] { EXPECT_FALSE(fire->click_allowed) << "the tap is over"; });
    run(160, [&] { fire = spawn_fire(); });
    EXPECT_EQ(shots, (std::vector<int>{8, 80, 150}));
}

// A dragon gets its durability from coins_pierced when it is shot, and the timer gets fire_rate at
// the same moment. A later change of the ledger must not reach back to either.
TEST_F(FireTest, each_dragon_takes_the_ledger_as_it_is_at_its_shot) {
    RefPtr<FireEntity> fire;
    record_shots();
    hold_key(0, 200, SDLK_SPACE);
    // This callback sees frame 6 after the first shot. The second shot therefore still waits a
    // full second, until frame 69, but already carries 4; the third needs only 32 frames more.
    at_frame(6, [&] {
        // The timer was set to the cooldown of this shot; later purchases count from the next.
        fire->powers->coins_pierced = 4;
        fire->powers->fire_rate = 0.5;
    });
    run(110, [&] {
        fire = spawn_fire();
        // Set before frame 0, so it holds for the first shot.
        fire->powers->coins_pierced = 3;
    });
    // 0.5 s lasts 32 frames (31 * 0.016 < 0.5 < 32 * 0.016).
    EXPECT_EQ(shots, (std::vector<int>{6, 69, 101}));
    std::vector<int> durabilities;
    // All three dragons are still in the world. The first has moved in frames 6 to 109, which is
    // 104 steps of 9.6 pixels, and stands at 1024 - 998.4 = 25.6.
    for (auto const& dragon : world().get_entities<DragonEntity>())
        durabilities.push_back(dragon->durability);
    EXPECT_EQ(durabilities, (std::vector<int>{3, 4, 4}));
}

TEST_F(FireTest, a_press_taken_by_someone_else_does_not_arm_but_a_right_press_does) {
    RefPtr<FireEntity> fire;
    record_shots();
    // There is no release for this press, so the left button counts as held until the end although
    // the fire was not told of the press.
    press_left(0, 300, 300);
    platform().queue_event(10, Event::mouse_press(MouseButton::Right, 300, 300));
    // Letting go of the right button must not take the permission away again: the second shot
    // still comes in frame 10 + 63 = 73.
    platform().queue_event(11, Event::mouse_release(MouseButton::Right, 300, 300));
    // The timer has been out since frame 6 and the left button is down, so only the missing
    // permission has held the shot back until now.
    at_frame(9, [&] { EXPECT_FALSE(fire->click_allowed); });
    at_frame(10, [&] { EXPECT_TRUE(fire->click_allowed); });
    run(75, [&] {
        world().spawn_entity(make<LeftPressTaker>());
        fire = spawn_fire();
    });
    // The left button stays held throughout; the right press armed the fire.
    EXPECT_EQ(shots, (std::vector<int>{10, 73}));
}

TEST_F(FireTest, a_press_on_the_shopkeeper_opens_the_shop_and_never_shoots) {
    RefPtr<FireEntity> fire;
    record_shots();
    // The point lies on the shopkeeper placed at 500, 296 below, who takes the press before the
    // fire is asked.
    press_left(2, 560, 360);
    // The shop closes while the left button is still held.
    platform().queue_event(5, Event::key_press(SDLK_ESCAPE));
    at_frame(2, [&] {
        EXPECT_EQ(count<PowerupMenu>(), 1u);
        EXPECT_FALSE(fire->click_allowed);
    });
    at_frame(5, [&] { EXPECT_EQ(count<PowerupMenu>(), 0u); });
    // Runs well past frame 6, when the start timer is out. The shop is closed and the left button
    // still down by then, so a shot would come if the press had armed the fire.
    run(20, [&] {
        fire = spawn_fire();
        auto shopkeeper = world().spawn_entity(make<ZubrikBoss>());
        // Standing on the floor with its click window open.
        shopkeeper->position() = {500, 296};
        shopkeeper->click_timer = 3;
    });
    EXPECT_TRUE(shots.empty());
    EXPECT_FALSE(fire->click_allowed);
    // Closing the shop has set the time back to normal speed.
    EXPECT_EQ(the_game().time_factor, 1.0);
}

// Space and Down are held from the start while the shop is open. Neither may have an effect until
// it closes in frame 20, but the timer goes on counting below zero, to about -0.22 in frame 19.
TEST_F(FireTest, the_open_shop_freezes_the_fire_but_not_its_timer) {
    RefPtr<FireEntity> fire;
    record_shots();
    hold_key(0, 100, SDLK_SPACE);
    hold_key(0, 100, SDLK_DOWN);
    // The shop takes the Escape press and closes: no pause.
    platform().queue_event(20, Event::key_press(SDLK_ESCAPE));
    at_frame(19, [&] {
        EXPECT_EQ(fire->position(), Vector2(1024, 315));
        EXPECT_DOUBLE_EQ(fire->timer, 0.1 - 1.0 / 60 - 19 * 0.016);
    });
    at_frame(20, [&] {
        // The timer ran out long ago: the shot leaves at once, and the fire moves again.
        EXPECT_EQ(fire->timer, 1.0);
        // Exactly one step of 9.6 pixels, so the movement kept back during the 20 frames is not
        // made up for.
        EXPECT_DOUBLE_EQ(fire->position().y, 315 + 600 * 0.016);
        EXPECT_EQ(the_game().time_factor, 1.0);
    });
    run(22, [&] {
        fire = spawn_fire();
        world().spawn_entity(make<PowerupMenu>(fire->powers));
    });
    EXPECT_EQ(shots, (std::vector<int>{20}));
}

// Pressing in frame 0 gives the permission before the shop opens. The fire does not notice the
// release in frame 3 because it is frozen, and drops the permission only in frame 6, when it works
// again and finds the button up.
TEST_F(FireTest, the_open_shop_keeps_the_permission_until_it_closes) {
    RefPtr<FireEntity> fire;
    record_shots();
    press_left(0, 300, 300);
    at_frame(1, [&] { world().spawn_entity(make<PowerupMenu>(fire->powers)); });
    // Released while the shop is open.
    release_left(3, 300, 300);
    platform().queue_event(6, Event::key_press(SDLK_ESCAPE));
    at_frame(0, [&] { EXPECT_TRUE(fire->click_allowed); });
    for (int frame = 3; frame <= 5; ++frame)
        at_frame(frame, [&] { EXPECT_TRUE(fire->click_allowed); });
    // The start timer also runs out in this frame, so the permission must be gone before a shot is
    // decided; the empty list of shots below confirms it.
    at_frame(6, [&] { EXPECT_FALSE(fire->click_allowed); });
    run(8, [&] { fire = spawn_fire(); });
    EXPECT_TRUE(shots.empty());
}

TEST_F(FireTest, no_dragon_leaves_while_the_game_is_paused) {
    RefPtr<FireEntity> fire;
    record_shots();
    hold_key(0, 100, SDLK_DOWN);
    // Paused in frame 3, before Space is pressed in the same frame; resumed in frame 10.
    platform().queue_event(3, Event::key_press(SDLK_ESCAPE));
    platform().queue_event(3, Event::key_press(SDLK_SPACE));
    // Space has had no release, so it still counts as held when the game resumes.
    platform().queue_event(10, Event::key_press(SDLK_ESCAPE));
    std::vector<double> ys;
    std::vector<double> timers;
    each_frame([&](int) {
        ys.push_back(fire->position().y);
        timers.push_back(fire->timer);
    });
    run(12, [&] {
        fire = spawn_fire();
        // Already run out, so the pause alone can be what keeps a shot back.
        fire->timer = -1;
    });
    // Frame 3 still has the last running delta time: one more step, no shot. Frame 10
    // runs again but its delta time is 0: a shot, no step.
    double const paused_y = 315 + 10 + 3 * 600 * 0.016;
    std::vector<double> const expected_ys{325,      334.6,    344.2,    paused_y, paused_y, paused_y,
                                          paused_y, paused_y, paused_y, paused_y, paused_y, paused_y + 9.6};
    ASSERT_EQ(ys.size(), expected_ys.size());
    for (std::size_t i = 0; i < ys.size(); ++i)
        EXPECT_NEAR(ys[i], expected_ys[i], 1e-9) << "frame " << i;
    // Unlike the open shop, a pause stops the timer too. The loop starts at 4 because frame 3
    // still counted down.
    for (std::size_t i = 4; i < 10; ++i)
        EXPECT_EQ(timers[i], timers[3]) << "frame " << i;
    EXPECT_EQ(timers[10], 1.0);
    EXPECT_EQ(shots, (std::vector<int>{10}));
}

// One movement test: the starting height, the arrow keys held from frame 0, and the height
// expected after each of three frames.
struct MoveCase {
    friend void PrintTo(MoveCase const& c, std::ostream* os) { *os << c.name; }
    char const* name;
    double y;
    bool down;
    bool up;
    // After frames 0 (a step of 10 pixels), 1 and 2 (steps of 9.6).
    double after[3];
};

class FireMovementTest : public testing::GameplayFixture, public ::testing::WithParamInterface<MoveCase> {};

// A step is taken whenever the height before it is within the bound, and it is not cut short. The
// fire can therefore end up to one step beyond 500 or 110, and then stays there as long as only
// the same key is held.
TEST_P(FireMovementTest, the_bound_is_tested_before_the_step) {
    auto const& param = GetParam();
    RefPtr<FireEntity> fire;
    if (param.down)
        hold_key(0, 10, SDLK_DOWN);
    if (param.up)
        hold_key(0, 10, SDLK_UP);
    std::vector<double> ys;
    each_frame([&](int) { ys.push_back(fire->position().y); });
    run(3, [&] { fire = world().spawn_entity(make<FireEntity>(1024, param.y)); });
    ASSERT_EQ(ys.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(ys[i], param.after[i], 1e-9) << "frame " << i;
    EXPECT_EQ(fire->position().x, 1024);
}

// From 490 the first step gives 500, which still allows another to 509.6, and then no more. With
// both keys at 105 the step down leads to 115, which permits the step back up to 105; at 505 the
// step down is refused and only the step up is taken, to 495.
INSTANTIATE_TEST_SUITE_P(
    Fire, FireMovementTest,
    ::testing::Values(MoveCase{"down_from_490_crosses_500", 490, true, false, {500, 509.6, 509.6}},
                      MoveCase{"down_from_500_takes_one_last_step", 500, true, false, {510, 510, 510}},
                      MoveCase{"down_from_just_past_500_stays", 500.5, true, false, {500.5, 500.5, 500.5}},
                      MoveCase{"up_from_120_crosses_110", 120, false, true, {110, 100.4, 100.4}},
                      MoveCase{"up_from_110_takes_one_last_step", 110, false, true, {100, 100, 100}},
                      MoveCase{"up_from_just_short_of_110_stays", 109.5, false, true, {109.5, 109.5, 109.5}},
                      MoveCase{"no_key_no_move", 300, false, false, {300, 300, 300}},
                      // The step down comes first, and the test for the step up sees its result.
                      MoveCase{"both_keys_near_the_top", 105, true, true, {105, 105, 105}},
                      MoveCase{"both_keys_past_the_bottom_bound", 505, true, true, {495, 495, 495}}),
    [](auto const& info) { return std::string(info.param.name); });

class DragonTest : public testing::GameplayFixture {};

// The border itself still counts as inside: -25 - 75 = -100 lives, while -25.5 - 75 = -100.5 is
// destroyed.
TEST_F(DragonTest, a_dragon_flies_left_and_is_destroyed_past_100_pixels_left_of_the_window) {
    struct Case {
        double x;
        double after;
        bool alive;
    };
    // One frame of 0.125 s moves a dragon by exactly 75 pixels.
    std::vector<Case> const cases{{500, 425, true}, {-25, -100, true}, {-25.5, -100.5, false}};
    std::vector<RefPtr<DragonEntity>> dragons;
    run(1, [&] {
        // Set in the building function, so it replaces the usual delta time of frame 0. The
        // fraction 0.125 is exact in binary, which is why the positions can be compared without a
        // tolerance.
        the_game().delta_time = 0.125;
        for (std::size_t i = 0; i < cases.size(); ++i)
            dragons.push_back(
                world().spawn_entity(make<DragonEntity>(1, cases[i].x, 100.0 * static_cast<double>(i))));
    });
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].x);
        // The pointers in the list keep a destroyed dragon readable, so its last position can be
        // checked as well.
        EXPECT_EQ(dragons[i]->position().x, cases[i].after);
        EXPECT_EQ(dragons[i]->position().y, 100.0 * static_cast<double>(i));
        EXPECT_EQ(dragons[i]->is_alive(), cases[i].alive);
    }
}

TEST_F(DragonTest, a_new_dragon_has_its_picture_and_hit_box) {
    RefPtr<DragonEntity> dragon;
    run(1, [&] { dragon = world().spawn_entity(make<DragonEntity>(3, 700, 200)); });
    EXPECT_EQ(dragon->durability, 3);
    auto const sprite = dragon->get_component<VorlixSprite>();
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->image.ptr(), assets::scaled_sprite("dragon.png", 60, 43).ptr());
    EXPECT_EQ(sprite->layer, 0);
    auto const hit_box = dragon->get_component<CollisionHitBox>();
    ASSERT_TRUE(hit_box);
    EXPECT_TRUE(hit_box->follow_sprite_rect);
    EXPECT_FALSE(hit_box->draw_box);
    // Its first test uses its starting rectangle.
    EXPECT_EQ(hit_box->rect(), Rect(700, 200, 60, 43));
}

// Dragon and coin start on the same spot and meet in frame 0. The dragon's durability of 1 is used
// up by the coin, so both are gone in that frame, and the counters go up by two each.
TEST_F(DragonTest, a_dragon_destroying_a_wizard_coin_earns_two_and_drops_two_figures) {
    RefPtr<WizardCoinEntity> coin;
    RefPtr<DragonEntity> dragon;
    at_frame(0, [&] {
        EXPECT_EQ(score, 2);
        EXPECT_EQ(enemy, 2);
        EXPECT_FALSE(coin->is_alive());
        EXPECT_FALSE(dragon->is_alive());
        auto const figures = world().get_entities<EnemyEntity>();
        ASSERT_EQ(figures.size(), 2u);
        // Spawned in the collision pass: they tick from the next frame on.
        EXPECT_EQ(figures[0]->position(), Vector2(1150, 450));
        EXPECT_EQ(figures[1]->position(), Vector2(1219, 533));
    });
    run(2, [&] {
        // The coin's cooldown and size, then the places of the two figures.
        random().queue({2, 40, 1150, 450, 1219, 533});
        coin = world().spawn_entity(make<WizardCoinEntity>(700, 100));
        dragon = world().spawn_entity(make<DragonEntity>(1, 700, 100));
    });
    // All six queued values were used, so the coin and its two figures made no fewer draws than
    // expected.
    EXPECT_EQ(random().pending(), 0u);
    // The coin dies before the dragon.
    auto const destroyed = lines_starting("Destroying ");
    auto const coin_line = std::find(destroyed.begin(), destroyed.end(), "Destroying " + coin->to_string());
    auto const dragon_line =
        std::find(destroyed.begin(), destroyed.end(), "Destroying " + dragon->to_string());
    ASSERT_NE(coin_line, destroyed.end());
    // Without this check a missing dragon line would give the end iterator, and the comparison
    // below would pass for a dragon that was not destroyed.
    ASSERT_NE(dragon_line, destroyed.end());
    EXPECT_LT(coin_line, dragon_line);
    auto const figures = world().get_entities<EnemyEntity>();
    ASSERT_EQ(figures.size(), 2u);
    // Frame 1 is the figure's first tick: 300 pixels per second for 16 ms gives 4.8, so it stands
    // at 454.8.
    EXPECT_DOUBLE_EQ(figures[0]->position().y, 450 + 300 * 0.016);
}

// Both dragons overlap the coin in the same collision pass. Once the first contact has destroyed
// it, the second must not pay, drop another figure or cost the other dragon durability.
TEST_F(DragonTest, a_coin_touched_by_two_dragons_at_once_counts_once) {
    RefPtr<ClassicCoinEntity> coin;
    std::vector<RefPtr<DragonEntity>> dragons;
    run(1, [&] {
        random().queue({40, 1150, 450});
        coin = world().spawn_entity(make<ClassicCoinEntity>(700, 100));
        dragons.push_back(world().spawn_entity(make<DragonEntity>(2, 700, 100)));
        dragons.push_back(world().spawn_entity(make<DragonEntity>(2, 710, 110)));
    });
    EXPECT_FALSE(coin->is_alive());
    EXPECT_EQ(score, 1);
    EXPECT_EQ(enemy, 1);
    EXPECT_EQ(count<EnemyEntity>(), 1u);
    std::vector<int> durabilities{dragons[0]->durability, dragons[1]->durability};
    // Which of the two dragons is tested first is left open, so the values are sorted before the
    // comparison: one dragon paid 1 and the other kept 2.
    std::sort(durabilities.begin(), durabilities.end());
    EXPECT_EQ(durabilities, (std::vector<int>{1, 2}));
    EXPECT_TRUE(dragons[0]->is_alive());
    EXPECT_TRUE(dragons[1]->is_alive());
}

// Each coin costs the dragon one point, and at 0 it stops destroying. Of three coins a dragon of
// durability 2 takes two and dies, one of 3 takes all and dies with the last, and one of 4 takes
// all and is left with 1.
TEST_F(DragonTest, a_dragon_touching_several_coins_at_once_destroys_as_many_as_its_durability) {
    struct Case {
        int durability;
        std::size_t coins_left;
        int score;
    };
    // Each case in its own band: three classic coins under one dragon.
    std::vector<Case> const cases{{1, 2, 1}, {2, 1, 2}, {3, 0, 3}, {4, 0, 3}};
    std::vector<RefPtr<DragonEntity>> dragons;
    std::vector<std::vector<RefPtr<ClassicCoinEntity>>> coins(cases.size());
    // Gives every coin the lowest size and every figure the lowest place, so no exact number of
    // draws has to be queued.
    random().set_fallback([](int low, int) { return low; });
    run(1, [&] {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            // Bands 100 pixels apart keep a dragon, 43 pixels high, from reaching the coins of the
            // next case.
            double const y = 100.0 * static_cast<double>(i);
            for (double x : {700.0, 710.0, 720.0})
                coins[i].push_back(world().spawn_entity(make<ClassicCoinEntity>(x, y)));
            dragons.push_back(world().spawn_entity(make<DragonEntity>(cases[i].durability, 700, y)));
        }
    });
    EXPECT_EQ(score, 1 + 2 + 3 + 3);
    // Classic coins pay one point and one enemy each, so both counters come to 9, as does the
    // number of figures.
    EXPECT_EQ(enemy, score);
    EXPECT_EQ(count<EnemyEntity>(), 9u);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("durability " + std::to_string(cases[i].durability));
        auto const left =
            std::count_if(coins[i].begin(), coins[i].end(), [](auto const& c) { return c->is_alive(); });
        EXPECT_EQ(static_cast<std::size_t>(left), cases[i].coins_left);
        EXPECT_EQ(dragons[i]->is_alive(), cases[i].durability > 3);
        if (cases[i].durability > 3) {
            EXPECT_EQ(dragons[i]->durability, 1);
        }
    }
}

// Follows one dragon over 40 frames and notes when each of the three disappears. The durability
// must go down by one for the first coin, without ending the flight.
TEST_F(DragonTest, a_dragon_of_durability_two_passes_through_the_first_coin_and_dies_on_the_second) {
    RefPtr<DragonEntity> dragon;
    RefPtr<ClassicCoinEntity> first;
    RefPtr<ClassicCoinEntity> second;
    // A value of -1 means not gone yet. It keeps the callback from overwriting the first frame in
    // which something was found dead.
    int first_gone = -1;
    int second_gone = -1;
    int dragon_gone = -1;
    int durability_after_first = 0;
    each_frame([&](int frame) {
        if (first_gone < 0 && !first->is_alive()) {
            first_gone = frame;
            // Stored at once, because by the end of the run the second coin has changed the
            // durability again.
            durability_after_first = dragon->durability;
        }
        if (second_gone < 0 && !second->is_alive())
            second_gone = frame;
        if (dragon_gone < 0 && !dragon->is_alive())
            dragon_gone = frame;
    });
    run(40, [&] {
        // The sizes of the two coins come first, then a place for the figure that each coin drops.
        random().queue({32, 32, 1150, 450, 1150, 450});
        first = world().spawn_entity(make<ClassicCoinEntity>(900, 300));
        second = world().spawn_entity(make<ClassicCoinEntity>(700, 300));
        dragon = world().spawn_entity(make<DragonEntity>(2, 1000, 300));
    });
    // Drawn overlapping first in frames 5 and 20; a contact is found one frame later.
    EXPECT_EQ(first_gone, 6);
    EXPECT_EQ(durability_after_first, 1);
    EXPECT_EQ(second_gone, 21);
    EXPECT_EQ(dragon_gone, 21);
    EXPECT_EQ(score, 2);
}

// Durability 1 makes this strict, since a single counted contact would destroy a dragon. Two
// frames are played because a contact between drawn sprites can be found one frame later.
TEST_F(DragonTest, a_dragon_passes_through_the_fire_other_dragons_and_wizard_shots) {
    RefPtr<FireEntity> fire;
    std::vector<RefPtr<DragonEntity>> dragons;
    run(2, [&] {
        fire = world().spawn_entity(make<FireEntity>(1024, 315));
        dragons.push_back(world().spawn_entity(make<DragonEntity>(1, 1030, 330)));
        // Overlaps the fire as well as the dragon before it, so contact between two dragons is
        // covered too.
        dragons.push_back(world().spawn_entity(make<DragonEntity>(1, 1040, 340)));
        // A shot far from the fire, over a third dragon.
        world().spawn_entity(make<WizardProjectileEntity>(600, 100));
        dragons.push_back(world().spawn_entity(make<DragonEntity>(1, 620, 110)));
    });
    for (auto const& dragon : dragons) {
        EXPECT_TRUE(dragon->is_alive());
        EXPECT_EQ(dragon->durability, 1);
    }
    EXPECT_TRUE(fire->is_alive());
    EXPECT_EQ(fire->position(), Vector2(1024, 315));
    EXPECT_EQ(count<WizardProjectileEntity>(), 1u);
    EXPECT_EQ(score, 0);
    EXPECT_EQ(enemy, 0);
    EXPECT_EQ(count<EnemyEntity>(), 0u);
}

class EnemyTest : public testing::GameplayFixture {};

// Queues 1219 and 533, the upper ends of the two ranges, and reads the position before the first
// tick, since the figure starts to fall in frame 0.
TEST_F(EnemyTest, a_figure_draws_its_place_x_first_and_has_no_hit_box) {
    RefPtr<EnemyEntity> figure;
    run(1, [&] {
        random().queue({1219, 533});
        figure = world().spawn_entity(make<EnemyEntity>());
        EXPECT_EQ(figure->position(), Vector2(1219, 533));
    });
    // The recorded ranges show the order of the draws: x from 1144 to 1219 first, then y from 400
    // to 533.
    EXPECT_EQ(random().requests(), (std::vector<std::pair<int, int>>{{1144, 1219}, {400, 533}}));
    EXPECT_EQ(figure->huge_x, 34);
    EXPECT_EQ(figure->huge_y, 54);
    auto const sprite = figure->get_component<VorlixSprite>();
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->image.ptr(), assets::scaled_sprite("enemy1.png", 34, 54).ptr());
    EXPECT_FALSE(figure->get_component<CollisionHitBox>());
}

// A figure falls 5 pixels in frame 0 and 4.8 in frame 1. If at most 10 pixels are left before the
// step, it is put on 548 directly: 538 lands at once, while 537.9 first falls to 542.9 and lands
// in frame 1.
TEST_F(EnemyTest, a_figure_falls_until_it_is_within_10_pixels_and_then_lands_on_548) {
    struct Case {
        double y;
        // After frame 0 (1/60 s) and frame 1 (16 ms).
        double after[2];
    };
    std::vector<Case> const cases{
        {538, {548, 548}}, {537.9, {542.9, 548}}, {400, {405, 409.8}}, {533, {538, 548}}, {548, {548, 548}},
    };
    std::vector<RefPtr<EnemyEntity>> figures;
    std::vector<std::vector<double>> ys(cases.size());
    // The figures are spawned before frame 0, so each list gets one height per frame, starting
    // with the one after the first step.
    each_frame([&](int) {
        for (std::size_t i = 0; i < figures.size(); ++i)
            ys[i].push_back(figures[i]->position().y);
    });
    run(4, [&] {
        for (auto const& c : cases) {
            random().queue({1144, 400});
            auto figure = world().spawn_entity(make<EnemyEntity>());
            // Replaces the drawn height before the first tick. Most of the wanted starts lie
            // outside the range from which a figure draws its place.
            figure->position().y = c.y;
            figures.push_back(figure);
        }
    });
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].y);
        ASSERT_EQ(ys[i].size(), 4u);
        EXPECT_DOUBLE_EQ(ys[i][0], cases[i].after[0]);
        EXPECT_DOUBLE_EQ(ys[i][1], cases[i].after[1]);
        // Leaves out the figure from 400, which is still falling. For the landed ones the
        // comparison is exact, because 548 is assigned and not reached by adding steps.
        if (cases[i].after[1] == 548) {
            // Exactly on the line, and resting there.
            EXPECT_EQ(ys[i][1], 548);
            EXPECT_EQ(ys[i][3], 548);
        }
        // Landing does not remove a figure, and falling does not shift it sideways.
        EXPECT_TRUE(figures[i]->is_alive());
        EXPECT_EQ(figures[i]->position().x, 1144);
    }
}

} // namespace
} // namespace vorlix
