/*
 * Checks that repainting only the changed parts of the world gives the same window as painting
 * everything. The first test follows one small move and compares the exact areas presented. The
 * second makes random changes before each rendering, then compares the screen with a separate full
 * repaint, and checks the presented areas against a saved copy of the previous frame. That copy
 * may be renewed only after the check has used it.
 */
#include "engine/drawing/world_group.h"
#include "support/palette.h"

#include "support/full_repaint.h"
#include "support/pictures.h"
#include "support/rendering_fixture.h"
#include <SDL.h>
#include <algorithm>
#include <cstring>
#include <random>

namespace vorlix {
namespace {

using testing::filled;
using testing::first_difference;
using testing::FullRepaint;
using testing::RenderingFixture;
using testing::soft_disc;
using namespace testing::palette;

using WorldGroupTest = RenderingFixture;

TEST_F(WorldGroupTest, a_still_frame_shows_nothing_and_a_small_move_shows_only_where_it_was_and_went) {
    the_game().log_fps = false;
    show(filled(1280, 720, {0, 200, 0, 128}), {0, 0}, 100); // scenery above, never moving
    auto const mover = show(soft_disc(16, RED), {200, 100});
    std::vector<std::vector<Rect>> shown;
    auto& entity = entity_of(*mover);
    entity.on_tick = [&] {
        if (frame() == 21)
            entity.set_position({203.5, 101});
    };
    each_frame(TickOrder::POST_RENDER, [&](int frame) {
        if (frame >= 20)
            shown.push_back(platform().last_presented());
    });
    run_frames(23);

    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(shown[0].empty()) << "nothing changed";
    // The old place spans x 200 to 216 and the new one, with 203.5 drawn at 203, spans 203 to 219:
    // 19 wide, and 17 high for the one row moved down.
    EXPECT_EQ(shown[1], (std::vector<Rect>{{200, 100, 19, 17}}));
    EXPECT_EQ(shown[2], (std::vector<Rect>{{203, 101, 16, 16}}))
        << "a fractional position is redrawn in place";
    // The point (201, 108) was inside the disc and now lies left of it, so it must match a place
    // the mover never reached.
    EXPECT_EQ(screen().pixel(201, 108), screen().pixel(900, 600)) << "the old place is painted over";
}

// The property that makes partial repaints safe: frame after frame of random changes,
// the window holds exactly what a full repaint of the same scene gives, and every pixel
// that changed lies in an area that was shown.
TEST_F(WorldGroupTest, partial_repaints_give_the_same_picture_as_full_repaints) {
    the_game().log_fps = false;
    std::mt19937 random(20240611);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };

    // The mix covers opaque, half-transparent and soft-edged pictures, plain and prepared ones,
    // and the extremes of a single pixel and an empty surface.
    std::vector<RefPtr<Surface>> images{
        filled(30, 20, RED),
        filled(50, 50, {50, 200, 0, 128}),
        soft_disc(40, BLUE),
        soft_disc(64, WHITE)->converted(SDL_PIXELFORMAT_ARGB8888), // prepared: drawn from spans
        soft_disc(150, RED)->converted(SDL_PIXELFORMAT_ARGB8888),  // a large one
        filled(64, 64, {255, 200, 0, 200})->converted(SDL_PIXELFORMAT_ARGB8888),
        filled(300, 200, {0, 40, 230, 90}),
        filled(1, 1, GREEN),
        EMPTY_SURFACE(),
    };
    std::vector<RefPtr<Surface>> backgrounds{filled(1280, 720, {50, 0, 0}), filled(1280, 720, {0, 30, 60})};
    auto random_image = [&] {
        return images[static_cast<std::size_t>(pick(0, static_cast<int>(images.size()) - 1))];
    };
    auto random_place = [&] {
        // Whole and fractional positions, some partly off the window.
        return Vector2(pick(-60, 1300) + pick(0, 1) * 0.5, pick(-60, 740) + pick(0, 3) * 0.25);
    };

    std::vector<RefPtr<VorlixSprite>> sprites;
    auto add_sprite = [&](RenderingGroup group) {
        sprites.push_back(show(random_image(), random_place(), pick(-2, 3), group));
        // About one sprite in four stops following its entity, so that moves made straight on the
        // sprite are tried as well.
        if (pick(0, 3) == 0)
            sprites.back()->auto_update = false;
    };
    for (int i = 0; i < 25; ++i)
        add_sprite(RenderingGroup::DEFAULT);
    for (int i = 0; i < 3; ++i)
        add_sprite(RenderingGroup::UI);
    // Large scenery above the movers, as the game's foreground.
    show(soft_disc(400, GREEN)->converted(SDL_PIXELFORMAT_ARGB8888), {400, 200}, 100);

    // Holds the frame in which a rendering action was last queued; -1 matches no frame.
    int action_frame = -1;
    auto change_something = [&](int frame) {
        // This is a reference into the vector, so it must not be used after add_sprite(), whose
        // push_back can move the elements.
        auto& sprite = sprites[static_cast<std::size_t>(pick(0, static_cast<int>(sprites.size()) - 1))];
        bool const in_ui = sprite->group == RenderingGroup::UI;
        switch (pick(0, 12)) {
        case 0:
        case 1:
        case 2: {
            // Move a little, through the entity or straight on the sprite.
            Vector2 const step(pick(-8, 8) + pick(0, 1) * 0.5, pick(-8, 8));
            // A sprite that follows its entity is moved through the entity; one with auto_update
            // off has to be moved directly.
            if (sprite->auto_update)
                entity_of(*sprite).position() += step;
            else
                sprite->set_position(sprite->position() + step);
            break;
        }
        case 3:
            // Sprite and entity get the same place, so the jump holds whichever of them sets the
            // position.
            sprite->set_position(random_place());
            entity_of(*sprite).set_position(sprite->position());
            break;
        case 4:
            // The image is assigned as a plain field, so the change is marked through dirty by
            // hand.
            sprite->image = random_image();
            sprite->dirty = 1;
            break;
        case 5:
            sprite->change_layer(pick(-2, 3));
            break;
        case 6:
            if (pick(0, 1))
                sprite->move_to_front();
            else
                sprite->move_to_back();
            break;
        case 7:
            add_sprite(pick(0, 5) == 0 ? RenderingGroup::UI : RenderingGroup::DEFAULT);
            break;
        case 8:
            // UI sprites leave rarely: each departure repaints in full.
            if (!in_ui || pick(0, 4) == 0) {
                // The entity is looked up before its slot is overwritten. The last sprite then
                // fills the gap, which keeps the vector free of destroyed ones without shifting
                // the rest.
                entity_of(*sprite).destroy();
                sprite = sprites.back();
                sprites.pop_back();
            }
            break;
        case 9:
            if (pick(0, 20) == 0)
                renderer().set_background(backgrounds[static_cast<std::size_t>(pick(0, 1))]);
            break;
        case 10:
            if (pick(0, 20) == 0) {
                action_frame = frame;
                // The bar is drawn straight on the screen and belongs to no sprite, so the check
                // has to add it to the expected picture in the same frame.
                renderer().queue_rendering_action([&] { screen().fill_rect({600, 300, 40, 3}, WHITE); });
            }
            break;
        default:
            break; // a quiet moment
        }
    };

    constexpr int frames = 300;
    auto const previous = Surface::create(1280, 720);
    auto const expected = Surface::create(1280, 720);
    FullRepaint full_repaint;
    int partial_frames = 0;
    // Keeps the first failure as text. A fatal assertion inside a callback would leave only that
    // callback and the run would go on, so the later checks test this string instead.
    std::string failure;
    each_frame(TickOrder::ENTITY, [&](int frame) {
        int const changes = pick(0, 3);
        // The guard on an empty list matters: change_something() would otherwise ask for a random
        // index from 0 to -1.
        for (int i = 0; i < changes && !sprites.empty(); ++i)
            change_something(frame);
    });
    each_frame(TickOrder::POST_RENDER, [&](int frame) {
        if (!failure.empty())
            return;
        // The expected picture is painted from the renderer's present state, so it must be made in
        // the same frame, before the next changes.
        full_repaint.paint(*expected, renderer());
        if (action_frame == frame)
            expected->fill_rect({600, 300, 40, 3}, WHITE);
        if (auto const difference = first_difference(screen(), *expected); !difference.empty()) {
            failure = "frame " + std::to_string(frame) + " differs from a full repaint " + difference;
            return;
        }

        // When the whole window was presented, no changed pixel can have been missed.
        if (shown_whole())
            return;
        ++partial_frames;
        auto const& shown = platform().last_presented();
        // SDL requires some surfaces to be locked while their pixels are accessed directly. From
        // here on the code must reach the unlocking below.
        SDL_LockSurface(screen().sdl());
        SDL_LockSurface(previous->sdl());
        for (int y = 0; y < 720 && failure.empty(); ++y) {
            // Counting rows as y * 1280 relies on both surfaces having 32-bit pixels and no
            // padding at the end of a row.
            auto const* now = static_cast<Uint32 const*>(screen().sdl()->pixels) + y * 1280;
            auto* before = static_cast<Uint32*>(previous->sdl()->pixels) + y * 1280;
            // Skips unchanged rows, so the marking below is done only where a difference exists.
            if (std::memcmp(now, before, 1280 * 4) == 0)
                continue;
            std::vector<char> shown_in_row(1280, 0);
            // Marks the columns of this row that some presented area covers. Clamping keeps the
            // iterators within the row when an area reaches beyond the window.
            for (auto const& area : shown) {
                if (area.y <= y && y < area.bottom())
                    std::fill(shown_in_row.begin() + std::clamp(area.x, 0, 1280),
                              shown_in_row.begin() + std::clamp(area.right(), 0, 1280), 1);
            }
            for (int x = 0; x < 1280; ++x) {
                if (now[x] != before[x] && !shown_in_row[static_cast<std::size_t>(x)]) {
                    failure = "frame " + std::to_string(frame) + " changed (" + std::to_string(x) + ", " +
                              std::to_string(y) + ") without showing it";
                    // Leaves the inner loop only; the outer one then ends on its test of failure,
                    // and both surfaces are still unlocked.
                    break;
                }
            }
        }
        SDL_UnlockSurface(previous->sdl());
        SDL_UnlockSurface(screen().sdl());
    });
    // What the window showed last, for the next frame's check.
    each_frame(TickOrder::POST_RENDER, [&](int) {
        // A callback of its own, because the check above returns early on whole repaints and those
        // frames must be saved too. If it ran before the check, previous would equal the screen
        // and no change would ever be found.
        SDL_LockSurface(screen().sdl());
        SDL_LockSurface(previous->sdl());
        std::memcpy(previous->sdl()->pixels, screen().sdl()->pixels, 720 * 1280 * 4);
        SDL_UnlockSurface(previous->sdl());
        SDL_UnlockSurface(screen().sdl());
    });
    run_frames(frames);

    EXPECT_EQ(failure, "");
    // More than 150 of the 300 frames must be partial; if nearly all were full repaints, the
    // comparison would prove little.
    EXPECT_GT(partial_frames, frames / 2) << "the partial way must be the common one";
}

} // namespace
} // namespace vorlix
