/*
 * Runs the game for a few frames and checks the text of the frame-rate overlay, its place and what
 * covers it. The frame lengths are set in milliseconds before the run, so the rate follows from
 * 1000 / length. Expected pictures are rendered from the default font and compared with the
 * overlay's image.
 */
#include "engine/drawing/fps_sprite.h"
#include "support/palette.h"

#include "engine/fonts.h"
#include "support/pictures.h"
#include "support/rendering_fixture.h"
#include <map>

namespace vorlix {
namespace {

using testing::filled;
using testing::first_difference;
using testing::RenderingFixture;
using namespace testing::palette;

using FpsSpriteTest = RenderingFixture;

TEST_F(FpsSpriteTest, the_overlay_shows_the_frame_rate_at_the_top_left_below_other_ui_sprites) {
    fonts::FontModule fonts;
    // Frames of 20 ms give 1000 / 20 = 50 FPS.
    platform().set_default_frame_ms(20);
    show(filled(10, 10, BLUE), {0, 0}, 0, RenderingGroup::UI);
    run_frames(3);

    auto const& overlay = renderer().fps_sprite();
    auto const expected = fonts::default_font().render("50 FPS", WHITE);
    ASSERT_NE(overlay.image, FpsSprite::empty());
    EXPECT_EQ(overlay.image->rect(), expected->rect());
    EXPECT_EQ(overlay.rect, Rect(0, 0, 0, 0));
    EXPECT_EQ(screen().pixel(5, 5), BLUE) << "the other UI sprite covers the text";
    // The blue sprite hides the first 10 columns, so text is looked for from x 10 on. One pixel
    // that differs from the background is enough.
    bool has_text = false;
    for (int y = 0; y < overlay.image->height() && !has_text; ++y)
        for (int x = 10; x < overlay.image->width() && !has_text; ++x)
            has_text = screen().pixel(x, y) != BACKGROUND;
    EXPECT_TRUE(has_text);
}

TEST_F(FpsSpriteTest, the_overlay_writes_the_rate_with_no_decimal_places_as_text_formatting_does) {
    fonts::FontModule fonts;
    // Whole-millisecond frames make halves common: 16 ms frames are 62.5 FPS.
    struct Case {
        int last_frame;
        std::uint32_t frame_ms;
        char const* text;
    };
    // 1000 / 16 = 62.5 is written as 62, the half going to the even neighbour, while 1000 / 17 =
    // 58.8 becomes 59.
    Case const cases[]{{11, 16, "62 FPS"}, {23, 17, "59 FPS"}};
    for (auto const& [last_frame, frame_ms, text] : cases) {
        // Each case sets 12 frames in a row, 0 to 11 and then 12 to 23, and its text is read at
        // the last of them.
        for (int frame = last_frame - 11; frame <= last_frame; ++frame)
            platform().set_frame_ms(frame, frame_ms);
    }
    // Keeps each frame's image by its number, because the overlay holds only the current one when
    // the run is over.
    std::map<int, RefPtr<Surface>> shown;
    each_frame(TickOrder::POST_RENDER, [&](int frame) { shown[frame] = renderer().fps_sprite().image; });
    run_frames(24);

    for (auto const& [last_frame, frame_ms, text] : cases) {
        auto const expected = fonts::default_font().render(text, WHITE);
        EXPECT_EQ(first_difference(*shown[last_frame], *expected), "") << text;
    }
}

TEST_F(FpsSpriteTest, the_overlay_draws_nothing_while_switched_off) {
    fonts::FontModule fonts;
    the_game().log_fps = false;
    run_frames(2);
    EXPECT_EQ(renderer().fps_sprite().image, FpsSprite::empty());
    EXPECT_EQ(screen().pixel(3, 10), BACKGROUND);
}

} // namespace
} // namespace vorlix
