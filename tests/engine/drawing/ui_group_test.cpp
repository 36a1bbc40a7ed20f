/*
 * Checks that half-transparent UI sprites are blended exactly once over the world, both when
 * nothing changes and when something moves beneath them. Frames are recorded after rendering, as
 * presented areas and as sample pixels, and compared with each other. The first test ends on a
 * forced full repaint, which gives the colours that the partial frames must match.
 */
#include "engine/drawing/ui_group.h"
#include "support/palette.h"

#include "support/pictures.h"
#include "support/rendering_fixture.h"
#include <algorithm>

namespace vorlix {
namespace {

using testing::filled;
using testing::near;
using testing::RenderingFixture;
using namespace testing::palette;

using UIGroupTest = RenderingFixture;

TEST_F(UIGroupTest, a_ui_panel_as_last_drawn_is_drawn_again_only_where_the_world_changed_under_it) {
    the_game().log_fps = false;
    // A half-transparent panel, as the shop's, over a small mover.
    show(filled(720, 640, {255, 255, 255, 128}), {280, 40}, 0, RenderingGroup::UI);
    auto const mover = show(filled(16, 16, RED), {400, 300});
    auto& entity = entity_of(*mover);
    // The mover jumps 10 pixels to the right in frame 21, and the last frame of the run, 23, is
    // forced to repaint in full.
    entity.on_tick = [&] {
        if (frame() == 21)
            entity.set_position({410, 300});
        if (frame() == 23)
            renderer().repaint_next_frames = 1;
    };
    std::vector<std::vector<Rect>> shown;
    std::vector<Color> under_panel;
    std::vector<Color> over_mover;
    each_frame(TickOrder::POST_RENDER, [&](int frame) {
        // Index 0 to 3 in the three lists stands for frames 20 to 23. The point (600, 600) is
        // under the panel and never under the mover; (420, 305) is under the mover only after its
        // jump.
        if (frame >= 20) {
            shown.push_back(platform().last_presented());
            under_panel.push_back(screen().pixel(600, 600));
            over_mover.push_back(screen().pixel(420, 305));
        }
    });
    run_frames(24);

    ASSERT_EQ(shown.size(), 4u);
    EXPECT_TRUE(shown[0].empty()) << "neither the world nor the panel changed";
    // One area covers the old and new places: x 400 to 416 and 410 to 426 join to a width of 26.
    EXPECT_EQ(shown[1], (std::vector<Rect>{{400, 300, 26, 16}}));
    EXPECT_TRUE(shown[2].empty());
    EXPECT_TRUE(shown_whole()) << "the last frame is a full repaint to compare with";
    // The panel blends once over the world, as in the full repaint: no darkening or
    // lightening where nothing changed, and the same colour over the mover.
    EXPECT_EQ(std::count(under_panel.begin(), under_panel.end(), under_panel.front()), 4);
    EXPECT_NE(over_mover[1], under_panel.front());
    EXPECT_EQ(over_mover[1], over_mover[3]);
    // The mover now starts at x 410, so (402, 305) has been vacated.
    EXPECT_EQ(screen().pixel(402, 305), under_panel.front())
        << "the old place shows the panel over the ground";
}

TEST_F(UIGroupTest, half_transparent_ui_sprites_over_a_still_world_keep_their_colour) {
    the_game().log_fps = false;
    show(filled(20, 20, {255, 255, 255, 128}), {50, 50}, 0, RenderingGroup::UI);
    std::vector<Color> seen;
    each_frame(TickOrder::POST_RENDER, [&](int frame) {
        if (frame >= 15)
            seen.push_back(screen().pixel(60, 60));
    });
    run_frames(20);
    ASSERT_EQ(seen.size(), 5u);
    // White at alpha 128 adds 128 to each channel, and the other 25 in red come from the ground.
    // Blending a second time over this result would raise red to about 204.
    EXPECT_PRED2(near, seen.front(), (Color{153, 128, 128}));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), seen.front()), 5)
        << "no darkening or lightening over frames";
}

} // namespace
} // namespace vorlix
