/*
 * Checks how a sprite keeps three things in step: its exact position, its whole-pixel rectangle
 * and its dirty mark. Setting the position changes only the first and the mark;
 * _update_dirty_state(), which is the PRE_RENDER step, then brings the rectangle along. Some tests
 * call that step directly on a loose sprite, while others run real frames so that the entity moves
 * first, the sprite follows and the screen shows the result. The remaining tests cover joining and
 * leaving groups, layers and the shared empty surfaces.
 */
#include "engine/systems/sprite.h"
#include "support/palette.h"

#include "support/pictures.h"
#include "support/rendering_fixture.h"

namespace vorlix {
namespace {

using testing::filled;
using testing::ProbeEntity;
using testing::RenderingFixture;
using namespace testing::palette;

using SpriteTest = RenderingFixture;

TEST_F(SpriteTest, construction_cuts_the_location_to_whole_pixels_for_both_rect_and_position) {
    struct Case {
        int width, height;
        Vector2 location;
        Rect rect;
    };
    // Coordinates are cut toward zero, not rounded down: -0.5 becomes 0, -1.9 becomes -1 and -3.2
    // becomes -3. A floor would put the last two at -2 and -4.
    for (auto const& [width, height, location, rect] : {
             Case{60, 43, {100.7, 20}, {100, 20, 60, 43}},
             Case{10, 10, {-0.5, 0}, {0, 0, 10, 10}},
             Case{10, 10, {-1.9, -3.2}, {-1, -3, 10, 10}},
             Case{0, 0, {5, 6}, {5, 6, 0, 0}},
         }) {
        auto const sprite = make_sprite(Surface::create(width, height), location);
        EXPECT_EQ(sprite->rect, rect) << location.x << ", " << location.y;
        EXPECT_EQ(sprite->position(), Vector2(rect.x, rect.y)) << "the whole-pixel corner, not the location";
        EXPECT_EQ(sprite->dirty, 1);
        EXPECT_EQ(sprite->layer, 0);
        EXPECT_TRUE(sprite->groups().empty()) << "a sprite joins a group only when attached";
    }
}

TEST_F(SpriteTest, position_setter_marks_only_a_change) {
    auto const sprite = make_sprite(Surface::create(4, 4), {3, 4});
    // A new sprite starts out dirty, so the mark is cleared to make the next one visible.
    sprite->dirty = 0;
    sprite->set_position({3, 4});
    EXPECT_EQ(sprite->dirty, 0) << "the same position again";
    sprite->set_position({3, 4.25});
    EXPECT_EQ(sprite->dirty, 1);
    EXPECT_EQ(sprite->position(), Vector2(3, 4.25));
    EXPECT_EQ(sprite->rect, Rect(3, 4, 4, 4)) << "the rectangle follows only in PRE_RENDER";
}

TEST_F(SpriteTest, pre_render_moves_the_rect_and_marks_fractional_positions_every_frame) {
    struct Case {
        Vector2 position;
        int x, y;
        bool marked_every_frame;
    };
    // A position that the cut changes, such as 10.5 to 10, never equals the rectangle's corner,
    // and the sprite is marked in each pass. {42, 17} survives the cut unchanged, so it stays
    // unmarked once it has been drawn.
    for (auto const& [position, x, y, marked_every_frame] : {
             Case{{10.5, 3}, 10, 3, true},
             Case{{-0.5, 0}, 0, 0, true},
             Case{{-2.75, 7}, -2, 7, true},
             Case{{42, 17}, 42, 17, false},
         }) {
        auto const sprite = make_sprite(Surface::create(8, 8));
        sprite->set_position(position);
        sprite->_update_dirty_state();
        EXPECT_EQ(sprite->rect, Rect(x, y, 8, 8)) << position.x;
        // As drawing would leave it, then the next frames' PRE_RENDER steps.
        for (int i = 0; i < 3; ++i) {
            sprite->dirty = 0;
            sprite->_update_dirty_state();
            EXPECT_EQ(sprite->dirty, marked_every_frame ? 1 : 0) << position.x;
            EXPECT_EQ(sprite->rect, Rect(x, y, 8, 8));
        }
    }
}

TEST_F(SpriteTest, a_sprite_lags_its_entity_until_pre_render_and_is_drawn_where_the_entity_went) {
    auto const sprite = show(filled(6, 6, GREEN), {100, 20});
    auto& entity = entity_of(*sprite);
    std::vector<Rect> rect_after_entity_phase;
    // The entity moves in ENTITY and the sprite only in PRE_RENDER, so POST_ENTITY sees the
    // rectangle of the frame before: {100, 20} in frame 0, when the entity is already at {110.25,
    // 22}, and {110, 22} in frame 1, when it is at {120.5, 24}.
    entity.on_tick = [&] { entity.position() += Vector2(10.25, 2); };
    each_frame(TickOrder::POST_ENTITY, [&](int) { rect_after_entity_phase.push_back(sprite->rect); });
    run_frames(2);

    EXPECT_EQ(sprite->position(), Vector2(120.5, 24));
    EXPECT_EQ(rect_after_entity_phase, (std::vector<Rect>{{100, 20, 6, 6}, {110, 22, 6, 6}}));
    EXPECT_EQ(sprite->rect, Rect(120, 24, 6, 6));
    EXPECT_EQ(screen().pixel(120, 24), GREEN);
    EXPECT_EQ(screen().pixel(119, 24), BACKGROUND);
}

TEST_F(SpriteTest, without_auto_update_the_sprite_stays_where_its_owner_put_it) {
    auto entity = make<ProbeEntity>();
    // The last argument turns auto_update off, so the entity's move to {300, 300} must not reach
    // the sprite.
    auto const sprite = entity->attach_component(make_sprite(Surface::create(4, 4), {7, 8}, false));
    the_game().world->spawn_entity(entity);
    entity->set_position({300, 300});
    run_frames(1);
    EXPECT_EQ(sprite->position(), Vector2(7, 8));
    EXPECT_EQ(sprite->rect, Rect(7, 8, 4, 4));
}

TEST_F(SpriteTest, a_replaced_image_is_drawn_whole_while_the_rect_keeps_its_first_size) {
    // The rectangle takes its size from the first image, here 0 by 0. Drawing goes by the current
    // image instead: 5 by 3 pixels from {30, 40} cover columns 30 to 34, which leaves column 35 as
    // background.
    auto const sprite = show(EMPTY_SURFACE(), {30, 40});
    each_frame(TickOrder::ENTITY, [&](int frame) {
        if (frame == 1) {
            sprite->image = filled(5, 3, BLUE);
            sprite->dirty = 1;
        }
    });
    run_frames(2);
    EXPECT_EQ(sprite->rect, Rect(30, 40, 0, 0));
    EXPECT_EQ(screen().pixel(30, 40), BLUE);
    EXPECT_EQ(screen().pixel(34, 42), BLUE);
    EXPECT_EQ(screen().pixel(35, 42), BACKGROUND);
}

TEST_F(SpriteTest, destroying_the_sprite_leaves_its_groups_and_stops_its_pre_render_step) {
    auto const sprite = show(filled(4, 4, RED), {0, 0});
    // Taken before the destruction for comparison. Ticking drops a destroyed entry only in its
    // next pass, so the count is compared after a frame has run.
    auto const tick_entries = the_game().ticking->entries(TickOrder::PRE_RENDER).size();
    EXPECT_TRUE(world().has(*sprite));
    sprite->destroy();
    EXPECT_FALSE(world().has(*sprite));
    EXPECT_TRUE(sprite->groups().empty());
    run_frames(1);
    EXPECT_EQ(the_game().ticking->entries(TickOrder::PRE_RENDER).size(), tick_entries - 1);
    EXPECT_EQ(screen().pixel(0, 0), BACKGROUND);
}

TEST_F(SpriteTest, change_layer_outside_a_group_only_sets_the_layer_used_when_joining) {
    auto const low = show(Surface::create(1, 1), {}, 0);
    auto const high = show(Surface::create(1, 1), {}, 300);
    auto const above = show(Surface::create(1, 1), {}, 301);

    auto owner = make<ProbeEntity>();
    auto const late = make_sprite(Surface::create(1, 1));
    // Construction leaves the mark set; it is cleared so that the checks can tell a layer change,
    // which does not mark, from joining the group, which does.
    late->dirty = 0;
    late->change_layer(300);
    EXPECT_EQ(late->layer, 300);
    EXPECT_EQ(late->dirty, 0) << "a layer change does not mark";
    owner->attach_component(late);
    // Within a layer, the sprite that joins last goes last: late follows high, which is also at
    // 300, and stays before above at 301.
    EXPECT_EQ(world().sprites(), (std::vector<RefPtr<Sprite>>{low, high, late, above}));
    EXPECT_EQ(late->dirty, 1) << "joining the world group marks";
}

TEST_F(SpriteTest, group_queries_need_a_group) {
    auto const sprite = make_sprite(Surface::create(1, 1));
    // A loose sprite has no group to return or to be reordered in, so callers must attach it
    // before using these three methods.
    EXPECT_CONTRACT_FAILURE(sprite->get_group(), "The sprite must belong to a group.");
    EXPECT_CONTRACT_FAILURE(sprite->move_to_front(), "The sprite must belong to a group.");
    EXPECT_CONTRACT_FAILURE(sprite->move_to_back(), "The sprite must belong to a group.");
}

TEST_F(SpriteTest, empty_surfaces_are_shared_and_of_no_size) {
    // The surfaces are compared by identity: repeated calls return the same object, not an equal
    // copy.
    EXPECT_EQ(EMPTY_SURFACE(), EMPTY_SURFACE());
    EXPECT_EQ(EMPTY_SURFACE()->rect(), Rect(0, 0, 0, 0));
    EXPECT_EQ(FpsSprite::empty()->rect(), Rect(0, 0, 0, 0));
    EXPECT_NE(FpsSprite::empty(), EMPTY_SURFACE()) << "the overlay's own";
}

} // namespace
} // namespace vorlix
