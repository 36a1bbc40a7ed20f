/*
 * Follows one visit of the shopkeeper frame by frame: it peeks in from the left, walks to x 500,
 * can be clicked for three seconds, and leaves again on the left. The tests first register hooks
 * and queue input, then call visit, which spawns a fire and a shopkeeper and runs the frames.
 * Hooks see a frame after its events and its tick, so a press queued for a frame is judged by the
 * state the previous frame left. Phase 1 covers the arrival and the click window, phase 2 the time
 * with the shop open, and phase 3 the departure.
 */
#include "game/shopkeeper.h"

#include "engine/systems/rendering.h"
#include "game/fire.h"
#include "game/powerup_menu.h"
#include "game/vorlix.h"
#include "support/gameplay.h"
#include "support/palette.h"

#include <SDL.h>
#include <SDL_image.h>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorlix {
namespace {

using namespace testing::palette;

// The shopkeeper's picture is blue on its left half and green on its right half, so the
// colour at its left edge tells which way it faces.
constexpr Color LEFT_HALF = BLUE;
constexpr Color RIGHT_HALF = GREEN;

// Overwrites the boss picture with an 8 by 8 one, split at x 4. The checks below expect the loaded
// picture to be 128 by 128, so each half then covers 64 columns. ASSERT macros return from the
// function they stand in, which is why this one returns void.
void write_two_tone_boss() {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    SDL_Rect const left{0, 0, 4, 8};
    SDL_Rect const right{4, 0, 4, 8};
    SDL_FillRect(surface, &left, SDL_MapRGBA(surface->format, LEFT_HALF.r, LEFT_HALF.g, LEFT_HALF.b, 255));
    SDL_FillRect(surface, &right,
                 SDL_MapRGBA(surface->format, RIGHT_HALF.r, RIGHT_HALF.g, RIGHT_HALF.b, 255));
    auto const path = assets::assets_location() / "sprites" / "boss.png";
    // The result is kept and checked last, so that the surface is freed even when saving fails.
    int const saved = IMG_SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
    ASSERT_EQ(saved, 0) << IMG_GetError();
}

// Samples the leftmost column at half height. Blue there means the picture is unmirrored or has
// been mirrored an even number of times; green means an odd number.
bool faces_as_loaded(ZubrikBoss const& boss) {
    return boss.sprite->image->pixel(0, 64) == LEFT_HALF;
}

constexpr double START_Y = 296;
// On the shopkeeper once it stands at x 500, and its far corner (the rectangle ends
// before x 628 and y 424).
constexpr int ON_X = 564;
constexpr int ON_Y = 360;
// The last pixel inside on both axes: 500 + 128 - 1 = 627 and 296 + 128 - 1 = 423.
constexpr int FAR_X = 627;
constexpr int FAR_Y = 423;

// A keyframe starts where the one before it ends, and at 0 when there is none. So lengths of 0.5,
// 0.8 and 0.4 give ends at 0.5, 1.3 and 1.7.
TEST(ZubrikBossKeyframeTest, keyframes_chain_one_after_the_other) {
    EXPECT_EQ(ZubrikBoss::Keyframe::type_name, "Phase");
    auto const k1 = ZubrikBoss::keyframe(std::nullopt, 0.5);
    auto const k2 = ZubrikBoss::keyframe(k1, 0.8);
    auto const k3 = ZubrikBoss::keyframe(k2, 0.4);
    struct Case {
        ZubrikBoss::Keyframe frame;
        double start, duration, end;
    };
    for (auto const& [frame, start, duration, end] :
         {Case{k1, 0, 0.5, 0.5}, Case{k2, 0.5, 0.8, 1.3}, Case{k3, 1.3, 0.4, 1.7}}) {
        SCOPED_TRACE(start);
        EXPECT_DOUBLE_EQ(frame.start, start);
        EXPECT_DOUBLE_EQ(frame.duration, duration);
        EXPECT_DOUBLE_EQ(frame.end, end);
    }
}

class ZubrikBossTest : public testing::GameplayFixture {
protected:
    // The base fixture is built first, so the picture is written after its setup and before a test
    // body can start the game that loads it.
    ZubrikBossTest() { write_two_tone_boss(); }

    // The fire and the shopkeeper; every tick lasts `tick` seconds from frame 0 on.
    void visit(int frames, double tick = 0.25) {
        // The length of one frame becomes the delta time of the next, so frame 0 has no earlier
        // frame to take it from. That is why delta_time is also set by hand in the start hook.
        platform().set_default_frame_ms(static_cast<std::uint32_t>(tick * 1000));
        run(frames, [this, tick] {
            the_game().delta_time = tick;
            fire = world().spawn_entity(make<FireEntity>(1024, 315));
            auto shopkeeper = make<ZubrikBoss>();
            // Runs between construction and spawning, so a test can look at the shopkeeper before
            // the world has it. The hook has to be set before visit is called.
            on_made(*shopkeeper);
            world().spawn_entity(shopkeeper);
            shopkeeper->destroyed_notifiers.append([this] { destroyed_at.push_back(frame_now()); });
            // Held weakly, so the fixture does not keep the shopkeeper alive and the tests can see
            // when it is really freed.
            boss_ref = shopkeeper.ptr();
        });
    }

    int frame_now() { return platform().frames_started() - 1; }
    // The shopkeeper while anything holds it.
    ZubrikBoss& boss() {
        auto* found = boss_ref.ptr();
        if (!found)
            throw std::logic_error("the shopkeeper is gone");
        return *found;
    }
    // Differs from boss_ref, which stays set for as long as anything still holds the shopkeeper,
    // even after it has left the world.
    bool in_world() { return count<ZubrikBoss>() == 1; }
    void press_and_release(int frame, int x, int y) {
        press_left(frame, x, y);
        release_left(frame + 1, x, y);
    }

    std::function<void(ZubrikBoss&)> on_made = [](ZubrikBoss&) {};
    RefPtr<FireEntity> fire;
    WeakPtr<ZubrikBoss> boss_ref;
    // One entry for each run of the notifier, so comparing with a single-element vector checks
    // both the frame and that it ran once.
    std::vector<int> destroyed_at;
};

TEST_F(ZubrikBossTest, starts_outside_the_left_edge_facing_as_loaded) {
    on_made = [&](ZubrikBoss& made) {
        EXPECT_EQ(made.position(), (Vector2{-128, START_Y}));
        EXPECT_EQ(made.phase, 1);
        EXPECT_DOUBLE_EQ(made.anim1_time, 0.04);
        EXPECT_EQ(made.animation_speed_multiplier, 1);
        EXPECT_FALSE(made.flip_next_frame);
        EXPECT_FALSE(made.click_timer);
        EXPECT_EQ(made.get_priority(), 0);
        auto const& sprite = *made.sprite;
        EXPECT_EQ(sprite.image->width(), 128);
        EXPECT_EQ(sprite.image->height(), 128);
        EXPECT_TRUE(faces_as_loaded(made));
        EXPECT_EQ(sprite.image->pixel(127, 64), RIGHT_HALF);
        EXPECT_EQ(sprite.layer, 0);
        EXPECT_TRUE(sprite.auto_update);
        EXPECT_TRUE(the_game().renderer->group(RenderingGroup::DEFAULT).has(sprite));
        auto const& consumers = the_game().event->event_consumers;
        EXPECT_NE(std::find(consumers.begin(), consumers.end(), &made), consumers.end())
            << "from construction on";
    };
    at_frame(0, [&] {
        auto& shopkeeper = boss();
        EXPECT_EQ(shopkeeper.sprite->rect, (Rect{-128, 296, 128, 128}));
        // flip mirrors the current picture and marks it for redraw; twice restores it.
        auto const loaded = shopkeeper.sprite->image;
        // Cleared first, so that the 1 found afterwards must come from flip.
        shopkeeper.sprite->dirty = 0;
        shopkeeper.flip();
        EXPECT_NE(shopkeeper.sprite->image, loaded);
        EXPECT_EQ(shopkeeper.sprite->dirty, 1);
        EXPECT_EQ(shopkeeper.sprite->image->pixel(0, 64), RIGHT_HALF);
        EXPECT_EQ(shopkeeper.sprite->image->pixel(127, 64), LEFT_HALF);
        shopkeeper.flip();
        EXPECT_TRUE(faces_as_loaded(shopkeeper));
        EXPECT_EQ(loaded->pixel(0, 64), LEFT_HALF) << "the shared picture is not drawn into";
    });
    visit(1);
}

// Every tick 0.25 s: wait, peek, pause, walk-in, a click window of 3 s, departure.
TEST_F(ZubrikBossTest, an_unclicked_visit_at_a_quarter_second_per_tick) {
    struct Seen {
        double anim;
        double x;
        double y;
        std::optional<double> timer;
        int phase;
        bool flip_next;
        bool as_loaded;
        bool in_world;
    };
    // Frames in which the shopkeeper has already been freed get no entry, which is why the loop
    // below asserts that a frame is present before reading it.
    std::map<int, Seen> seen;
    each_frame([&](int frame) {
        if (auto* b = boss_ref.ptr())
            seen[frame] = {b->anim1_time, b->position().x,    b->position().y,     b->click_timer,
                           b->phase,      b->flip_next_frame, faces_as_loaded(*b), in_world()};
    });
    visit(33);

    // An empty `anim` means the clock is not checked in that row, whereas an empty `timer` means
    // the click window must not have opened yet. The x values show the speeds: the walk in covers
    // 150 pixels a tick, from -124.100625 to 25.899375, and stops at 500 instead of overshooting.
    // The way out covers 100 a tick, from 500 in frame 23 to -200 in frame 30.
    struct Expected {
        int frame;
        std::optional<double> anim;
        double x;
        std::optional<double> timer;
        int phase;
        bool flip_next;
        bool as_loaded;
    };
    std::vector<Expected> const expected{
        {0, 0.29, -128, {}, 1, false, true}, // still waiting
        {1, 0.54, -105.0225, {}, 1, false, true},
        {2, 0.79, -28, {}, 1, false, true}, // capped: 100 pixels show
        {3, 1.04, -28, {}, 1, false, true},
        {4, 1.29, -124.100625, {}, 1, false, true},
        {5, 1.54, -124.100625, {}, 1, false, true}, // the pause
        {6, 1.79, 25.899375, {}, 1, false, true},   // the walk starts
        {9, {}, 475.899375, {}, 1, false, true},
        {10, {}, 500, {}, 1, false, true},   // reached 500: the window is not open yet
        {11, {}, 500, 2.75, 1, false, true}, // opened and counted down in the same tick
        {21, {}, 500, 0.25, 1, false, true},
        {22, {}, 500, 0.0, 1, false, true}, // exactly 0 is still open
        {23, {}, 500, -0.25, 3, true, true},
        {24, {}, 400, -0.25, 3, false, false}, // turns in the next tick and leaves
        {29, {}, -100, -0.25, 3, false, false},
        {30, {}, -200, -0.25, 3, false, false},
    };
    for (auto const& want : expected) {
        SCOPED_TRACE("frame " + std::to_string(want.frame));
        ASSERT_TRUE(seen.contains(want.frame));
        auto const& got = seen[want.frame];
        if (want.anim) {
            EXPECT_NEAR(got.anim, *want.anim, 1e-9);
        }
        EXPECT_NEAR(got.x, want.x, 1e-9);
        // Compared exactly, which works because 3 and every multiple of 0.25 taken from it are
        // exact in binary.
        EXPECT_EQ(got.timer, want.timer);
        EXPECT_EQ(got.phase, want.phase);
        EXPECT_EQ(got.flip_next, want.flip_next);
        EXPECT_EQ(got.as_loaded, want.as_loaded);
        EXPECT_TRUE(got.in_world);
    }
    for (int frame = 11; frame <= 22; ++frame) {
        SCOPED_TRACE("window, frame " + std::to_string(frame));
        // Frame 11 gives 3 - 0.25 = 2.75 and frame 22 gives 3 - 3 = 0. Phase 1 lasts through the
        // zero, since the visit ends only once the timer is below it.
        EXPECT_EQ(seen[frame].timer, 3 - 0.25 * (frame - 10));
        EXPECT_EQ(seen[frame].phase, 1);
    }
    for (int frame = 0; frame <= 30; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_EQ(seen[frame].y, START_Y) << "only x ever changes";
    }
    // Gone in the tick after the one that reached -200; its notifier ran once, then.
    EXPECT_EQ(destroyed_at, std::vector<int>{31});
    EXPECT_EQ(count<ZubrikBoss>(), 0u);
    EXPECT_EQ(count<PowerupMenu>(), 0u);
}

TEST_F(ZubrikBossTest, the_peek_follows_a_parabola_capped_at_100_pixels_in_view) {
    // With these ticks the clock reads 0.7, 0.732, 0.74, 1.06, 1.068 and 1.29 s.
    for (auto const& [frame, ms] :
         std::vector<std::pair<int, std::uint32_t>>{{0, 32}, {1, 8}, {2, 320}, {3, 8}, {4, 222}})
        platform().set_frame_ms(frame, ms);
    // The clock starts at 0.04, so the first tick of 0.66 s brings it to 0.7; the frame lengths
    // set above supply the later ticks. Visible pixels are x + 128: 99.1151 at 0.732 s, just under
    // the cap, then exactly 100 while capped, and 98.1911 at 1.068 s on the way down.
    std::vector<std::pair<double, double>> seen;
    each_frame([&](int) { seen.emplace_back(boss().anim1_time, boss().position().x); });
    visit(6, 0.66);

    std::vector<std::pair<double, double>> const expected{
        {0.7, -37.7025},   {0.732, -28.8849},   // rising
        {0.74, -28},       {1.06, -28},         // capped
        {1.068, -29.8089}, {1.29, -124.100625}, // falling
    };
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_NEAR(seen[i].first, expected[i].first, 1e-9);
        EXPECT_NEAR(seen[i].second, expected[i].second, 1e-9);
    }
}

TEST_F(ZubrikBossTest, presses_outside_it_or_outside_its_window_go_on_to_the_fire) {
    struct Press {
        int frame;
        int x, y;
        bool on_sprite;
        char const* when;
    };
    // The frames are at least two apart, so each release, one frame after its press, is over
    // before the next press. The four misses in the window are one pixel outside each edge: the
    // rectangle covers x 500 to 627 and y 296 to 423. The press in frame 11 is still too early
    // because events come before the tick that opens the window.
    std::vector<Press> const presses{
        {3, 50, ON_Y, true, "on it while it peeks"},
        {8, 200, ON_Y, true, "on it while it walks in"},
        {11, ON_X, ON_Y, true, "on it at 500 before the window opens"},
        {13, 499, ON_Y, false, "left of it in the window"},
        {15, 628, ON_Y, false, "right of it in the window"},
        {17, ON_X, 295, false, "above it in the window"},
        {19, ON_X, 424, false, "below it in the window"},
        {24, ON_X, ON_Y, true, "on it after the window"},
    };
    std::map<int, bool> fire_armed;
    // Tells who got a press: click_allowed turns true when the fire takes it and false again on
    // the release.
    each_frame([&](int frame) { fire_armed[frame] = fire->click_allowed; });
    for (auto const& press : presses) {
        // Where it was drawn last, which is where a press looks for it.
        at_frame(press.frame - 1, [&] {
            SCOPED_TRACE(press.when);
            EXPECT_EQ(boss().sprite->rect.collidepoint(press.x, press.y), press.on_sprite);
        });
        press_and_release(press.frame, press.x, press.y);
    }
    visit(26);

    for (auto const& press : presses) {
        SCOPED_TRACE(press.when);
        EXPECT_TRUE(fire_armed[press.frame]) << "the fire took the press";
        EXPECT_FALSE(fire_armed[press.frame + 1]) << "and the release ended it";
    }
    EXPECT_EQ(count<PowerupMenu>(), 0u);
    // Frame 25 was the last to run, so the shopkeeper is on its way out but still there, and none
    // of the presses opened a shop.
    EXPECT_EQ(boss().phase, 3);
    EXPECT_TRUE(destroyed_at.empty());
}

TEST_F(ZubrikBossTest, a_press_on_it_while_the_timer_reads_exactly_zero_opens_the_shop) {
    at_frame(22, [&] {
        ASSERT_EQ(boss().click_timer, 0.0);
        EXPECT_TRUE(boss().sprite->rect.collidepoint(FAR_X, FAR_Y));
    });
    // The press of frame 23 arrives before that frame's tick, while the timer still reads 0. The
    // same tick then mirrors the shopkeeper and walks it from 500 to 400, so all of this is
    // visible within one frame.
    at_frame(23, [&] {
        ASSERT_EQ(count<PowerupMenu>(), 1u);
        EXPECT_EQ(single<PowerupMenu>()->powers, fire->powers) << "the fire's own ledger";
        EXPECT_FALSE(fire->click_allowed) << "taken by the shopkeeper";
        EXPECT_EQ(boss().phase, 2);
        EXPECT_FALSE(faces_as_loaded(boss()));
        EXPECT_DOUBLE_EQ(boss().position().x, 400);
        EXPECT_EQ(platform().screen().pixel(290, 50), (Color{30, 30, 30}))
            << "the shop is drawn in the frame of the click";
    });
    press_and_release(23, FAR_X, FAR_Y);
    visit(24);
}

// Serves both as a recorded frame and as an expected one in the two tests that follow the
// shopkeeper after a click.
struct Step {
    int frame;
    double x;
    int phase;
    bool as_loaded;
};

TEST_F(ZubrikBossTest, a_click_sends_it_to_the_left_edge_until_the_shop_closes) {
    std::map<int, Step> seen;
    each_frame([&](int frame) {
        // Being alive is not enough here: a shopkeeper that has left the world but is still held
        // must not be recorded, or frame 23 would have an entry.
        if (auto* b = boss_ref.ptr(); b && in_world())
            seen[frame] = {frame, b->position().x, b->phase, faces_as_loaded(*b)};
    });
    WeakPtr<PowerupMenu> menu;
    at_frame(12, [&] {
        ASSERT_EQ(count<PowerupMenu>(), 1u);
        menu = single<PowerupMenu>().ptr();
        EXPECT_FALSE(fire->click_allowed);
    });
    // In phase 2 it takes no press of its own; the open shop takes them before it anyway.
    platform().move_pointer(17, 100, ON_Y);
    at_frame(17, [&] {
        EXPECT_TRUE(boss().sprite->rect.collidepoint(100, ON_Y));
        // Handed to the shopkeeper directly, since a queued press would meet the open shop first.
        // It has to refuse although the point lies on its picture.
        EXPECT_FALSE(boss().consume_event(Event::mouse_press(MouseButton::Left, 100, ON_Y)));
        EXPECT_EQ(count<PowerupMenu>(), 1u);
    });
    at_frame(18, [&] {
        EXPECT_FALSE(fire->click_allowed);
        EXPECT_EQ(count<PowerupMenu>(), 1u);
        EXPECT_EQ(boss().phase, 2);
    });
    // Escape closes the open shop and does not pause the game as well, so the time factor stays 1.
    at_frame(20, [&] {
        EXPECT_EQ(count<PowerupMenu>(), 0u);
        EXPECT_EQ(the_game().time_factor, 1);
    });
    at_frame(24, [&] {
        EXPECT_FALSE(menu) << "nothing keeps the closed shop";
        EXPECT_FALSE(boss_ref) << "nor the shopkeeper that left";
    });
    press_and_release(12, ON_X, ON_Y);
    press_and_release(18, 100, ON_Y);
    hold_key(20, 21, SDLK_ESCAPE);
    visit(25);

    // It walks 100 pixels a tick but stops at its targets: from 100 to 40 rather than 0, and from
    // -160 to -200 rather than -260. The picture is mirrored three times, by the click, on arrival
    // and when the shop closes, so it leaves mirrored.
    std::vector<Step> const expected{
        {11, 500, 1, true},   {12, 400, 2, false}, // mirrored in the tick of the click
        {13, 300, 2, false},  {14, 200, 2, false},
        {15, 100, 2, false},  {16, 40, 2, true},   // mirrored back on arrival
        {19, 40, 2, true},    {20, -60, 3, false}, // the shop closed: mirrored again, leaving
        {21, -160, 3, false}, {22, -200, 3, false},
    };
    for (auto const& want : expected) {
        SCOPED_TRACE("frame " + std::to_string(want.frame));
        ASSERT_TRUE(seen.contains(want.frame));
        EXPECT_DOUBLE_EQ(seen[want.frame].x, want.x);
        EXPECT_EQ(seen[want.frame].phase, want.phase);
        EXPECT_EQ(seen[want.frame].as_loaded, want.as_loaded);
    }
    // The tick after the one that reached -200 destroys it, so frame 22 is the last one recorded.
    EXPECT_FALSE(seen.contains(23));
    EXPECT_EQ(destroyed_at, std::vector<int>{23});
}

TEST_F(ZubrikBossTest, a_shop_closed_before_it_reaches_the_edge_leaves_it_facing_as_it_came) {
    std::map<int, Step> seen;
    each_frame([&](int frame) {
        if (auto* b = boss_ref.ptr(); b && in_world())
            seen[frame] = {frame, b->position().x, b->phase, faces_as_loaded(*b)};
    });
    press_and_release(12, ON_X, ON_Y);
    hold_key(13, 14, SDLK_ESCAPE);
    visit(21);

    // Closing the shop in frame 13 comes before the arrival that would have mirrored the picture.
    // Only the click and the closing do so, and two flips cancel out, so it walks left to -200
    // facing as loaded.
    std::vector<Step> const expected{
        {12, 400, 2, false}, {13, 300, 3, true},  {14, 200, 3, true},  {15, 100, 3, true},
        {16, 0, 3, true},    {17, -100, 3, true}, {18, -200, 3, true},
    };
    for (auto const& want : expected) {
        SCOPED_TRACE("frame " + std::to_string(want.frame));
        ASSERT_TRUE(seen.contains(want.frame));
        EXPECT_DOUBLE_EQ(seen[want.frame].x, want.x);
        EXPECT_EQ(seen[want.frame].phase, want.phase);
        EXPECT_EQ(seen[want.frame].as_loaded, want.as_loaded);
    }
    EXPECT_EQ(destroyed_at, std::vector<int>{19});
}

TEST_F(ZubrikBossTest, stands_still_while_paused_and_a_click_in_the_window_still_opens_the_shop) {
    std::map<int, std::pair<double, std::optional<double>>> seen;
    each_frame([&](int frame) { seen[frame] = {boss().anim1_time, boss().click_timer}; });
    at_frame(16, [&] {
        EXPECT_EQ(count<PowerupMenu>(), 1u);
        EXPECT_EQ(boss().phase, 2);
        EXPECT_FALSE(faces_as_loaded(boss()));
    });
    // The click is accepted and mirrors the picture in frame 16, but with no time passing the walk
    // to the left covers no distance.
    at_frame(17, [&] {
        EXPECT_EQ(boss().position().x, 500) << "paused: it does not walk";
        EXPECT_EQ(the_game().time_factor, 0);
    });
    // Escape with no shop open pauses; this tick still ran with the old delta time.
    hold_key(12, 13, SDLK_ESCAPE);
    // Any button will do.
    platform().move_pointer(16, ON_X, ON_Y);
    platform().queue_event(16, Event::mouse_press(MouseButton::Right, ON_X, ON_Y));
    platform().queue_event(17, Event::mouse_release(MouseButton::Right, ON_X, ON_Y));
    visit(18);

    // The window opened in frame 11 at 2.75 and the tick of frame 12 takes off another 0.25. From
    // frame 13 on neither clock moves, so the window is still open for the click in frame 16.
    EXPECT_EQ(seen[12].second, 2.5);
    for (int frame = 13; frame <= 17; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(seen[frame].first, seen[12].first);
        EXPECT_EQ(seen[frame].second, 2.5);
    }
}

TEST_F(ZubrikBossTest, at_game_over_the_closing_shop_still_reaches_the_destroyed_shopkeeper) {
    WeakPtr<PowerupMenu> menu;
    at_frame(12, [&] { menu = single<PowerupMenu>().ptr(); });
    at_frame(14, [&] {
        // Keeps the object readable after its destruction in the world. The reference ends with
        // this hook, which lets frame 15 find it freed.
        RefPtr<ZubrikBoss> const kept = boss_ref.strong_ref();
        ASSERT_TRUE(kept);
        ASSERT_EQ(kept->phase, 2);
        double const x = kept->position().x;
        auto const image = kept->sprite->image;
        // Drops the lines logged so far, so that the searches below can find only what ending the
        // game writes.
        log().clear();

        end_game();

        // Destroyed in spawn order: the shopkeeper first, then its shop, whose notifier
        // then reaches the shopkeeper and changes only its phase and its coming flip.
        EXPECT_FALSE(kept->is_alive());
        // The test holds no strong reference to the shop, so it may already be freed here; either
        // outcome is accepted.
        EXPECT_TRUE(!menu || !menu->is_alive());
        EXPECT_EQ(kept->phase, 3);
        // The flip is only noted. No tick runs for the destroyed shopkeeper, so its position and
        // picture stay as they were.
        EXPECT_TRUE(kept->flip_next_frame);
        EXPECT_EQ(kept->position().x, x);
        EXPECT_EQ(kept->sprite->image, image);
        EXPECT_EQ(destroyed_at, std::vector<int>{14});
        EXPECT_EQ(count<ZubrikBoss>(), 0u);
        EXPECT_EQ(count<PowerupMenu>(), 0u);
        EXPECT_EQ(count<RestartButtonEntity>(), 1u);
        // Gives the index of the first line with the prefix, or the number of lines when there is
        // none. The last check below therefore proves that the shop's line exists, and with the
        // order check the shopkeeper's line as well.
        auto const first_line = [&](std::string const& prefix) {
            auto const& lines = log();
            return std::find_if(lines.begin(), lines.end(),
                                [&](std::string const& line) { return line.rfind(prefix, 0) == 0; }) -
                   lines.begin();
        };
        auto const shopkeeper_line = first_line("Destroying ZubrikBoss");
        auto const shop_line = first_line("Destroying PowerupMenu");
        EXPECT_LT(shopkeeper_line, shop_line);
        EXPECT_LT(shop_line, static_cast<long>(log().size()));
    });
    at_frame(15, [&] {
        EXPECT_FALSE(menu);
        EXPECT_FALSE(boss_ref) << "both freed once the notifier has run";
    });
    press_and_release(12, ON_X, ON_Y);
    visit(16);
    // Looked at again after the run, to show that the notifier did not run a second time in a
    // later frame.
    EXPECT_EQ(destroyed_at, std::vector<int>{14});
}

} // namespace
} // namespace vorlix
