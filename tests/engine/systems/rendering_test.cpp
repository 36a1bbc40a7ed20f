/*
 * Runs a whole game on the test platform and checks the pixels left on the screen, as well as the
 * choice between full and partial repaints. Tests put sprites into the world or UI group, run some
 * frames and hook callbacks into tick phases: ENTITY callbacks change things before the frame is
 * drawn, POST_RENDER callbacks look at the finished frame. Frames count from 0. The repaint tests
 * that make a change do so in frame 20, after the opening full repaints, and record from frame 19
 * on, so their first entry is the partial frame before the change.
 */
#include "engine/systems/rendering.h"
#include "support/palette.h"

#include "engine/assets.h"
#include "support/full_repaint.h"
#include "support/pictures.h"
#include "support/rendering_fixture.h"
#include <SDL.h>
#include <map>
#include <random>
#include <string>

namespace vorlix {
namespace {

using testing::describe;
using testing::filled;
using testing::first_difference;
using testing::FullRepaint;
using testing::near;
using testing::RenderingFixture;
using namespace testing::palette;

using GroupTest = RenderingFixture;
using PictureTest = RenderingFixture;
using RepaintTest = RenderingFixture;

TEST_F(GroupTest, attaching_puts_a_sprite_into_its_own_group_and_add_sprite_defaults_to_the_world) {
    auto const world_sprite = show(Surface::create(1, 1), {});
    auto const ui_sprite = show(Surface::create(1, 1), {}, 0, RenderingGroup::UI);
    auto const plain = make<Sprite>();

    // A repeated add leaves a single entry. The default group applies only to a sprite that has
    // none: ui_sprite is already in the UI group and must not turn up in the world list below.
    renderer().add_sprite(*plain);
    renderer().add_sprite(*plain);
    renderer().add_sprite(*ui_sprite);

    EXPECT_EQ(world().sprites(), (std::vector<RefPtr<Sprite>>{world_sprite, plain}));
    EXPECT_EQ(ui().sprites(), (std::vector<RefPtr<Sprite>>{&renderer().fps_sprite(), ui_sprite}))
        << "the overlay is the UI group's first member";
    EXPECT_EQ(&world_sprite->get_group(), &world());

    renderer().remove_sprite(*ui_sprite);
    renderer().remove_sprite(*plain);
    // Removing a sprite that has already left must do nothing.
    renderer().remove_sprite(*plain);
    EXPECT_FALSE(ui().has(*ui_sprite));
    EXPECT_EQ(world().sprites(), (std::vector<RefPtr<Sprite>>{world_sprite}));

    // Naming a group adds a membership even to a sprite that already has one, so world_sprite is
    // in both groups until leave_all_groups() takes it out of both.
    renderer().add_sprite(*world_sprite, RenderingGroup::UI);
    EXPECT_EQ(world_sprite->groups(), (std::vector<LayeredGroup*>{&world(), &ui()}));
    world_sprite->leave_all_groups();
    EXPECT_TRUE(world_sprite->groups().empty());
    EXPECT_FALSE(ui().has(*world_sprite));
}

TEST_F(PictureTest, the_start_background_is_dark_red_and_covers_the_window) {
    // The start background does not exist until a frame has run, so code that reads it earlier has
    // to expect null.
    EXPECT_EQ(renderer().background(), nullptr);
    run_frames(1);
    ASSERT_NE(renderer().background(), nullptr);
    EXPECT_EQ(renderer().background()->rect(), Rect(0, 0, 1280, 720));
    EXPECT_EQ(renderer().background()->pixel(640, 360), BACKGROUND);
    EXPECT_EQ(screen().pixel(0, 0), BACKGROUND);
    EXPECT_EQ(screen().pixel(1279, 719), BACKGROUND);
}

TEST_F(PictureTest, world_sprites_stack_by_layer_and_joining_and_every_ui_sprite_lies_above) {
    // Overlapping squares, each showing where it is on top; named by their stacking.
    show(filled(40, 40, RED), {0, 0}, 300);                       // world, top of the world
    show(filled(40, 40, GREEN), {10, 10}, 0);                     // world, below the red
    show(filled(40, 40, BLUE), {20, 20}, 0);                      // joined after the green: above it
    show(filled(10, 10, WHITE), {35, 35}, 0, RenderingGroup::UI); // UI layer 0 above world layer 300
    show(filled(10, 10, BLUE), {5, 5}, -10, RenderingGroup::UI);  // negative UI layer still above the world
    run_frames(1);

    struct Probe {
        int x, y;
        Color color;
    };
    // The points are chosen by what overlaps there. {15, 15} lies in red and green, {45, 15} in
    // green alone because blue starts at row 20, and {45, 45} in green and blue, one pixel past
    // the white square, which ends at 44. Blue ends at 59, so {61, 61} meets no sprite.
    for (auto const& [x, y, color] : {
             Probe{15, 15, RED},
             Probe{45, 15, GREEN},
             Probe{45, 45, BLUE},
             Probe{38, 38, WHITE},
             Probe{6, 6, BLUE},
             Probe{55, 55, BLUE},
             Probe{61, 61, BACKGROUND},
         }) {
        EXPECT_EQ(screen().pixel(x, y), color) << x << ", " << y;
    }
}

TEST_F(PictureTest, sprites_blend_their_alpha_over_what_lies_below) {
    show(filled(20, 20, BLUE), {0, 0});
    show(filled(10, 10, {255, 0, 0, 128}), {5, 5});
    show(filled(10, 10, {0, 255, 0, 0}), {0, 0}, 1);                            // fully transparent
    show(filled(20, 20, {255, 255, 255, 64}), {10, 10}, 0, RenderingGroup::UI); // a quarter white
    run_frames(1);

    EXPECT_EQ(screen().pixel(2, 2), BLUE) << "transparent pixels change nothing";
    // An alpha of 128 out of 255 gives a mix of about half red and half BLUE.
    EXPECT_PRED2(near, screen().pixel(7, 7), (Color{128, 20, 115}));
    // The white is laid over the mix checked above, because the UI group is drawn last: red rises
    // from 128 by 127 * 64 / 255 to just under 160, against the listed 159. Such rounding is why
    // these checks use near and not equality.
    EXPECT_PRED2(near, screen().pixel(12, 12), (Color{159, 79, 150}));
    EXPECT_PRED2(near, screen().pixel(18, 18), (Color{64, 94, 236}));
    EXPECT_PRED2(near, screen().pixel(25, 25), (Color{101, 64, 64}));
}

// The renderer draws what SDL draws: over a seeded run of the game's own pictures in
// every layer of both groups, moving (across the window's edges too), changing picture
// and layer, each frame equals the background copied and every picture blitted whole by
// SDL from its run-length encoding, in draw order. Partial frames draw most members in
// pieces, so parts at every edge of the pictures are compared as well.
TEST_F(PictureTest, frames_equal_sdl_run_length_blits_of_every_picture_in_draw_order) {
    the_game().log_fps = false;
    // The fixed seed makes a failing frame come back on the next run. The distribution's mapping
    // is left to the standard library, so another library may produce a different run.
    std::mt19937 random(8080);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };

    std::vector<RefPtr<Surface>> pictures;
    for (char const* name :
         {"boss.png", "classic_coin.png", "dragon.png", "enemy1.png", "fire.png", "restart_button.png",
          "start_game_button.png", "wizard_coin.png", "wizard_projectile.png"})
        pictures.push_back(assets::sprite(name));
    pictures.push_back(assets::sprite("classic_coin.png")->scaled(37, 37));
    auto const background = assets::grounds("background.png");
    auto random_picture = [&] {
        return pictures[static_cast<std::size_t>(pick(0, static_cast<int>(pictures.size()) - 1))];
    };
    auto random_place = [&] { return Vector2(pick(-100, 1300), pick(-100, 740)); };

    std::vector<RefPtr<VorlixSprite>> sprites;
    the_game().on_start([&] {
        renderer().set_background(background);
        // The sprites kept in this list are the ones changed later on. Their layers, -2 to 3, lie
        // above the game_over picture at -3 and below the pictures at 100 and 200, and surround
        // the shop menu at 2, so moving sprites pass both under and over still ones.
        for (int i = 0; i < 40; ++i)
            sprites.push_back(show(random_picture(), random_place(), pick(-2, 3)));
        sprites.push_back(show(random_picture(), random_place(), 0, RenderingGroup::UI));
        show(assets::grounds("objects.png"), {0, 0}, 100);
        show(assets::grounds("foreground.png"), {0, 0}, 200);
        show(assets::grounds("game_over.png")->scaled(200, 120), {500, 300}, -3);
        show(assets::ui("shop_menu.png"), {280, 40}, 2);
    });
    each_frame(TickOrder::ENTITY, [&](int) {
        // The bound is drawn again before each round, so the number of changes differs from frame
        // to frame. Adding or removing a pick() call anywhere shifts every later choice of the
        // run.
        for (int i = 0; i < pick(0, 12); ++i) {
            auto& sprite = *sprites[static_cast<std::size_t>(pick(0, static_cast<int>(sprites.size()) - 1))];
            // Of the ten equally likely values, 0, 1 and 2 change the picture, the layer or the
            // place; the other seven nudge the entity by up to 9 pixels each way, which keeps most
            // changes small enough for partial repaints.
            switch (pick(0, 9)) {
            case 0:
                // The picture is assigned directly, so the sprite has to be marked for drawing by
                // hand.
                sprite.image = random_picture();
                sprite.dirty = 1;
                break;
            case 1:
                sprite.change_layer(pick(-2, 3));
                break;
            case 2:
                entity_of(sprite).set_position(random_place());
                break;
            default:
                entity_of(sprite).position() += Vector2(pick(-9, 9), pick(-9, 9));
            }
        }
    });

    auto const expected = Surface::create(1280, 720);
    FullRepaint sdl_blits(FullRepaint::Blits::sdl_encoded);
    int partial_frames = 0;
    std::string failure;
    each_frame(TickOrder::POST_RENDER, [&](int frame) {
        // Only the first difference is kept; later frames would mostly repeat it.
        if (!failure.empty())
            return;
        // The comparison relies on each non-empty picture being prepared. A failing ASSERT_TRUE
        // leaves just this callback, not the whole test, so the run goes on with the next frame.
        for (auto const* group : {&world(), &ui()})
            for (auto const& sprite : group->sprites())
                ASSERT_TRUE(sprite->image->rect().empty() || sprite->image->is_prepared());
        sdl_blits.paint(*expected, renderer());
        if (auto const difference = first_difference(screen(), *expected); !difference.empty())
            failure = "frame " + std::to_string(frame) + " differs from SDL's blits " + difference;
        partial_frames += shown_whole() ? 0 : 1;
    });
    run_frames(120);
    EXPECT_EQ(failure, "");
    // Without this check the test could pass on full repaints alone and never compare a picture
    // drawn in pieces.
    EXPECT_GT(partial_frames, 60) << "most frames are partial, drawing pieces of pictures";
}

TEST_F(RepaintTest, the_first_sixteen_frames_repaint_in_full_with_a_background_set_before_them) {
    the_game().log_fps = false;
    the_game().on_start([&] { renderer().set_background(filled(1280, 720, BLUE)); });
    // The counter starts at 15 and the background set in on_start adds one, which gives 15 + 1 =
    // 16 full frames; frames 16 to 19 are then partial.
    EXPECT_EQ(renderer().repaint_next_frames, 15);
    std::vector<bool> whole;
    each_frame(TickOrder::POST_RENDER, [&](int) { whole.push_back(shown_whole()); });
    run_frames(20);

    EXPECT_EQ(whole, (std::vector<bool>{true, true, true, true, true, true, true,  true,  true,  true,
                                        true, true, true, true, true, true, false, false, false, false}));
    EXPECT_EQ(renderer().repaint_next_frames, 0);
    EXPECT_EQ(screen().pixel(0, 0), BLUE);
}

TEST_F(RepaintTest, each_background_change_adds_one_full_repaint) {
    the_game().log_fps = false;
    auto const first = filled(1280, 720, GREEN);
    // The value -1 would survive if the callback never reached frame 20.
    int counted_before = -1;
    std::vector<bool> whole;
    each_frame(TickOrder::ENTITY, [&](int frame) {
        // Both changes fall into one frame and still count separately: the counter goes from 0 to
        // 1 to 2, so frames 20 and 21 are repainted in full and frame 22 is partial again.
        if (frame == 20) {
            renderer().set_background(first);
            counted_before = renderer().repaint_next_frames;
            renderer().set_background(filled(1280, 720, BLUE));
        }
    });
    each_frame(TickOrder::POST_RENDER, [&](int frame) {
        if (frame >= 19)
            whole.push_back(shown_whole());
    });
    run_frames(24);
    EXPECT_EQ(counted_before, 1);
    EXPECT_EQ(whole, (std::vector<bool>{false, true, true, false, false}));
    EXPECT_EQ(screen().pixel(640, 700), BLUE);
}

TEST_F(RepaintTest, queued_actions_run_after_both_groups_in_a_full_repaint_and_late_ones_wait_a_frame) {
    the_game().log_fps = false;
    show(filled(10, 10, BLUE), {0, 0}, 0, RenderingGroup::UI);
    std::vector<std::string> journal;
    auto action = [&](std::string name) {
        // The name is captured by value because the action runs after action() has returned; the
        // journal is a local of the test and outlives the frames. Pixel {1, 1} lies under the UI
        // sprite, so reading BLUE there shows that the UI group was drawn before the action ran.
        return [&journal, name, this] {
            journal.push_back(name + " ran in frame " + std::to_string(frame()) + " over " +
                              describe(screen().pixel(1, 1)));
            // This drawing belongs to no sprite, so only a full repaint after the last action can
            // remove it, as the final pixel check expects.
            screen().fill_rect({100, 100, 2, 2}, WHITE);
        };
    };
    std::vector<bool> whole;
    each_frame(TickOrder::ENTITY, [&](int frame) {
        if (frame == 20)
            renderer().queue_rendering_action(action("entity-phase"));
    });
    each_frame(TickOrder::PRE_RENDER, [&](int frame) {
        if (frame == 20)
            renderer().queue_rendering_action(action("pre-render"));
    });
    each_frame(TickOrder::POST_RENDER, [&](int frame) {
        if (frame >= 19)
            whole.push_back(shown_whole());
        // By now frame 20 has run its actions, so this one stays queued until frame 21 and keeps
        // that frame a full repaint as well.
        if (frame == 20)
            renderer().queue_rendering_action(action("post-render"));
    });
    run_frames(24);

    auto const over_ui = describe(BLUE);
    EXPECT_EQ(journal, (std::vector<std::string>{"entity-phase ran in frame 20 over " + over_ui,
                                                 "pre-render ran in frame 20 over " + over_ui,
                                                 "post-render ran in frame 21 over " + over_ui}));
    EXPECT_TRUE(renderer().queued_rendering_actions.empty());
    // Frames 20 and 21 draw actions and repaint in full; so does frame 22, which clears
    // the last drawings.
    EXPECT_EQ(whole, (std::vector<bool>{false, true, true, true, false}));
    EXPECT_EQ(screen().pixel(100, 100), BACKGROUND);
}

TEST_F(RepaintTest, a_destroyed_ui_sprite_forces_a_full_repaint_that_removes_its_pixels) {
    the_game().log_fps = false;
    auto const widget = show(filled(30, 30, WHITE), {500, 300}, 2, RenderingGroup::UI);
    std::vector<bool> whole;
    Color during{};
    each_frame(TickOrder::ENTITY, [&](int frame) {
        if (frame == 20) {
            // The ENTITY phase comes before drawing, so the screen still holds frame 19 with the
            // widget on it.
            during = screen().pixel(510, 310);
            widget->destroy();
        }
    });
    each_frame(TickOrder::POST_RENDER, [&](int frame) {
        if (frame >= 19)
            whole.push_back(shown_whole());
    });
    run_frames(22);
    EXPECT_EQ(during, WHITE);
    // Frame 20 alone is repainted in full: the loss of the widget costs one such frame, and frame
    // 21 is partial again.
    EXPECT_EQ(whole, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(screen().pixel(510, 310), BACKGROUND);
}

} // namespace
} // namespace vorlix
