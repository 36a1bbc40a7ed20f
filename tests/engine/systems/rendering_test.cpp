#include "engine/systems/rendering.h"
#include "support/palette.h"

#include "engine/fonts.h"
#include "support/game_fixture.h"
#include "support/probes.h"

#include <SDL.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>

namespace vorlix {
namespace {

using testing::GameFixture;
using testing::ProbeEntity;

using namespace testing::palette;

RefPtr<Surface> filled(int width, int height, Color color) {
    auto surface = Surface::create(width, height);
    surface->fill(color);
    return surface;
}

// A disc whose edge fades out, with fully transparent corners: real per-pixel alpha.
RefPtr<Surface> soft_disc(int size, Color color) {
    auto surface = filled(size, size, {0, 0, 0, 0});
    double const radius = size / 2.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double const distance = std::hypot(x + 0.5 - radius, y + 0.5 - radius);
            double const alpha = std::clamp((radius - distance) / (radius * 0.4), 0.0, 1.0);
            surface->fill_rect({x, y, 1, 1},
                               {color.r, color.g, color.b, static_cast<std::uint8_t>(alpha * 255)});
        }
    }
    return surface;
}

// Blending rounds; a unit or two either way is the same colour.
bool near(Color a, Color b) {
    constexpr int tolerance = 2;
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

std::string describe(Color color) {
    return "(" + std::to_string(color.r) + ", " + std::to_string(color.g) + ", " + std::to_string(color.b) +
           ", " + std::to_string(color.a) + ")";
}

// The first pixel where two surfaces of the same size differ, as text; empty when none.
std::string first_difference(Surface const& a, Surface const& b) {
    if (a.width() != b.width() || a.height() != b.height())
        return "sizes differ";
    SDL_LockSurface(a.sdl());
    SDL_LockSurface(b.sdl());
    std::string found;
    for (int y = 0; y < a.height() && found.empty(); ++y) {
        auto const* row_a = static_cast<Uint8 const*>(a.sdl()->pixels) + y * a.sdl()->pitch;
        auto const* row_b = static_cast<Uint8 const*>(b.sdl()->pixels) + y * b.sdl()->pitch;
        if (std::memcmp(row_a, row_b, static_cast<std::size_t>(a.width()) * 4) == 0)
            continue;
        for (int x = 0; x < a.width(); ++x) {
            if (std::memcmp(row_a + x * 4, row_b + x * 4, 4) != 0) {
                found = "at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
                break;
            }
        }
    }
    SDL_UnlockSurface(b.sdl());
    SDL_UnlockSurface(a.sdl());
    if (!found.empty()) {
        int x = 0, y = 0;
        std::sscanf(found.c_str(), "at (%d, %d)", &x, &y);
        found += ": " + describe(a.pixel(x, y)) + " against " + describe(b.pixel(x, y));
    }
    return found;
}

class RenderingTest : public GameFixture {
protected:
    RenderingSystem& renderer() { return *the_game().renderer; }
    LayeredGroup& world() { return renderer().group(RenderingGroup::DEFAULT); }
    LayeredGroup& ui() { return renderer().group(RenderingGroup::UI); }
    Surface& screen() { return platform().screen(); }

    // The index of the frame now running, counting from 0.
    int frame() { return platform().frames_started() - 1; }

    // Calls `function` with the frame's index in every frame, in the given phase.
    void each_frame(TickOrder order, std::function<void(int)> function) {
        the_game().ticking->add_tick_function([this, function = std::move(function)] { function(frame()); },
                                              order);
    }

    // A spawned entity at `location` showing `image` through a sprite it owns.
    RefPtr<VorlixSprite> show(RefPtr<Surface> image, Vector2 location, int layer = 0,
                              RenderingGroup group = RenderingGroup::DEFAULT) {
        auto entity = make<ProbeEntity>();
        entity->set_position(location);
        auto sprite = entity->attach_component(make_sprite(std::move(image), location, true, layer, group));
        the_game().world->spawn_entity(entity);
        return sprite;
    }
    static ProbeEntity& entity_of(VorlixSprite& sprite) {
        return dynamic_cast<ProbeEntity&>(*sprite.attached_entity());
    }

    // Whether the frame just rendered was shown whole.
    bool shown_whole() { return platform().last_presented() == std::vector<Rect>{Rect(0, 0, 1280, 720)}; }
};

// Sprites: rectangle, position and redraw mark

using SpriteTest = RenderingTest;

TEST_F(SpriteTest, construction_cuts_the_location_to_whole_pixels_for_both_rect_and_position) {
    struct Case {
        int width, height;
        Vector2 location;
        Rect rect;
    };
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
    auto const sprite = entity->attach_component(make_sprite(Surface::create(4, 4), {7, 8}, false));
    the_game().world->spawn_entity(entity);
    entity->set_position({300, 300});
    run_frames(1);
    EXPECT_EQ(sprite->position(), Vector2(7, 8));
    EXPECT_EQ(sprite->rect, Rect(7, 8, 4, 4));
}

TEST_F(SpriteTest, a_replaced_image_is_drawn_whole_while_the_rect_keeps_its_first_size) {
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
    auto const tick_entries = the_game().ticking->entries(TickOrder::PRE_RENDER).size();
    EXPECT_TRUE(world().has(*sprite));
    sprite->destroy();
    EXPECT_FALSE(world().has(*sprite));
    EXPECT_TRUE(sprite->groups().empty());
    run_frames(1);
    EXPECT_EQ(the_game().ticking->entries(TickOrder::PRE_RENDER).size(), tick_entries - 1);
    EXPECT_EQ(screen().pixel(0, 0), BACKGROUND);
}

TEST_F(SpriteTest, group_queries_need_a_group) {
    auto const sprite = make_sprite(Surface::create(1, 1));
    EXPECT_CONTRACT_FAILURE(sprite->get_group(), "The sprite must belong to a group.");
    EXPECT_CONTRACT_FAILURE(sprite->move_to_front(), "The sprite must belong to a group.");
    EXPECT_CONTRACT_FAILURE(sprite->move_to_back(), "The sprite must belong to a group.");
}

TEST_F(SpriteTest, empty_surfaces_are_shared_and_of_no_size) {
    EXPECT_EQ(EMPTY_SURFACE(), EMPTY_SURFACE());
    EXPECT_EQ(EMPTY_SURFACE()->rect(), Rect(0, 0, 0, 0));
    EXPECT_EQ(FpsSprite::empty()->rect(), Rect(0, 0, 0, 0));
    EXPECT_NE(FpsSprite::empty(), EMPTY_SURFACE()) << "the overlay's own";
}

// Groups: membership and draw order

using GroupTest = RenderingTest;

TEST_F(GroupTest, attaching_puts_a_sprite_into_its_own_group_and_add_sprite_defaults_to_the_world) {
    auto const world_sprite = show(Surface::create(1, 1), {});
    auto const ui_sprite = show(Surface::create(1, 1), {}, 0, RenderingGroup::UI);
    auto const plain = make<Sprite>();

    renderer().add_sprite(*plain);
    renderer().add_sprite(*plain);
    renderer().add_sprite(*ui_sprite);

    EXPECT_EQ(world().sprites(), (std::vector<RefPtr<Sprite>>{world_sprite, plain}));
    EXPECT_EQ(ui().sprites(), (std::vector<RefPtr<Sprite>>{&renderer().fps_sprite(), ui_sprite}))
        << "the overlay is the UI group's first member";
    EXPECT_EQ(&world_sprite->get_group(), &world());

    renderer().remove_sprite(*ui_sprite);
    renderer().remove_sprite(*plain);
    renderer().remove_sprite(*plain);
    EXPECT_FALSE(ui().has(*ui_sprite));
    EXPECT_EQ(world().sprites(), (std::vector<RefPtr<Sprite>>{world_sprite}));

    renderer().add_sprite(*world_sprite, RenderingGroup::UI);
    EXPECT_EQ(world_sprite->groups(), (std::vector<LayeredGroup*>{&world(), &ui()}));
    world_sprite->leave_all_groups();
    EXPECT_TRUE(world_sprite->groups().empty());
    EXPECT_FALSE(ui().has(*world_sprite));
}

TEST_F(GroupTest, members_are_ordered_by_layer_then_by_coming_into_it) {
    auto const a = show(Surface::create(1, 1), {}, 5);
    auto const b = show(Surface::create(1, 1), {}, 0);
    auto const c = show(Surface::create(1, 1), {}, 5);
    auto const d = show(Surface::create(1, 1), {}, -3);
    EXPECT_EQ(world().sprites(), (std::vector<RefPtr<Sprite>>{d, b, a, c}));

    struct Step {
        std::function<void()> change;
        std::vector<RefPtr<Sprite>> order;
        std::vector<int> layers;
    };
    for (auto const& step : {
             Step{[&] { a->change_layer(5); }, {d, b, c, a}, {-3, 0, 5, 5}},
             Step{[&] { b->change_layer(300); }, {d, c, a, b}, {-3, 5, 5, 300}},
             Step{[&] { d->move_to_front(); }, {c, a, b, d}, {5, 5, 300, 300}},
             Step{[&] { b->move_to_back(); }, {b, c, a, d}, {4, 5, 5, 300}},
             Step{[&] { a->change_layer(4); }, {b, a, c, d}, {4, 4, 5, 300}},
         }) {
        step.change();
        EXPECT_EQ(world().sprites(), step.order);
        std::vector<int> layers;
        for (auto const& sprite : world().sprites())
            layers.push_back(sprite->layer);
        EXPECT_EQ(layers, step.layers);
    }
}

TEST_F(GroupTest, change_layer_outside_a_group_only_sets_the_layer_used_when_joining) {
    auto const low = show(Surface::create(1, 1), {}, 0);
    auto const high = show(Surface::create(1, 1), {}, 300);
    auto const above = show(Surface::create(1, 1), {}, 301);

    auto owner = make<ProbeEntity>();
    auto const late = make_sprite(Surface::create(1, 1));
    late->dirty = 0;
    late->change_layer(300);
    EXPECT_EQ(late->layer, 300);
    EXPECT_EQ(late->dirty, 0) << "a layer change does not mark";
    owner->attach_component(late);
    EXPECT_EQ(world().sprites(), (std::vector<RefPtr<Sprite>>{low, high, late, above}));
    EXPECT_EQ(late->dirty, 1) << "joining the world group marks";
}

// The picture

using PictureTest = RenderingTest;

TEST_F(PictureTest, the_start_background_is_dark_red_and_covers_the_window) {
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
    EXPECT_PRED2(near, screen().pixel(7, 7), (Color{128, 20, 115}));
    EXPECT_PRED2(near, screen().pixel(12, 12), (Color{159, 79, 150}));
    EXPECT_PRED2(near, screen().pixel(18, 18), (Color{64, 94, 236}));
    EXPECT_PRED2(near, screen().pixel(25, 25), (Color{101, 64, 64}));
}

TEST_F(PictureTest, the_overlay_shows_the_frame_rate_at_the_top_left_below_other_ui_sprites) {
    fonts::FontModule fonts;
    platform().set_default_frame_ms(20);
    show(filled(10, 10, BLUE), {0, 0}, 0, RenderingGroup::UI);
    run_frames(3);

    auto const& overlay = renderer().fps_sprite();
    auto const expected = fonts::default_font().render("50 FPS", WHITE);
    ASSERT_NE(overlay.image, FpsSprite::empty());
    EXPECT_EQ(overlay.image->rect(), expected->rect());
    EXPECT_EQ(overlay.rect, Rect(0, 0, 0, 0));
    EXPECT_EQ(screen().pixel(5, 5), BLUE) << "the other UI sprite covers the text";
    bool has_text = false;
    for (int y = 0; y < overlay.image->height() && !has_text; ++y)
        for (int x = 10; x < overlay.image->width() && !has_text; ++x)
            has_text = screen().pixel(x, y) != BACKGROUND;
    EXPECT_TRUE(has_text);
}

TEST_F(PictureTest, the_overlay_writes_the_rate_with_no_decimal_places_as_text_formatting_does) {
    fonts::FontModule fonts;
    // Whole-millisecond frames make halves common: 16 ms frames are 62.5 FPS.
    struct Case {
        int last_frame;
        std::uint32_t frame_ms;
        char const* text;
    };
    Case const cases[]{{11, 16, "62 FPS"}, {23, 17, "59 FPS"}};
    for (auto const& [last_frame, frame_ms, text] : cases) {
        for (int frame = last_frame - 11; frame <= last_frame; ++frame)
            platform().set_frame_ms(frame, frame_ms);
    }
    std::map<int, RefPtr<Surface>> shown;
    each_frame(TickOrder::POST_RENDER, [&](int frame) { shown[frame] = renderer().fps_sprite().image; });
    run_frames(24);

    for (auto const& [last_frame, frame_ms, text] : cases) {
        auto const expected = fonts::default_font().render(text, WHITE);
        EXPECT_EQ(first_difference(*shown[last_frame], *expected), "") << text;
    }
}

TEST_F(PictureTest, the_overlay_draws_nothing_while_switched_off) {
    fonts::FontModule fonts;
    the_game().log_fps = false;
    run_frames(2);
    EXPECT_EQ(renderer().fps_sprite().image, FpsSprite::empty());
    EXPECT_EQ(screen().pixel(3, 10), BACKGROUND);
}

// Full and partial repaints

using RepaintTest = RenderingTest;

TEST_F(RepaintTest, the_first_sixteen_frames_repaint_in_full_with_a_background_set_before_them) {
    the_game().log_fps = false;
    the_game().on_start([&] { renderer().set_background(filled(1280, 720, BLUE)); });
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
    int counted_before = -1;
    std::vector<bool> whole;
    each_frame(TickOrder::ENTITY, [&](int frame) {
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

TEST_F(RepaintTest, a_still_frame_shows_nothing_and_a_small_move_shows_only_where_it_was_and_went) {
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
    EXPECT_EQ(shown[1], (std::vector<Rect>{{200, 100, 19, 17}}));
    EXPECT_EQ(shown[2], (std::vector<Rect>{{203, 101, 16, 16}}))
        << "a fractional position is redrawn in place";
    EXPECT_EQ(screen().pixel(201, 108), screen().pixel(900, 600)) << "the old place is painted over";
}

TEST_F(RepaintTest, a_ui_panel_as_last_drawn_is_drawn_again_only_where_the_world_changed_under_it) {
    the_game().log_fps = false;
    // A half-transparent panel, as the shop's, over a small mover.
    show(filled(720, 640, {255, 255, 255, 128}), {280, 40}, 0, RenderingGroup::UI);
    auto const mover = show(filled(16, 16, RED), {400, 300});
    auto& entity = entity_of(*mover);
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
        if (frame >= 20) {
            shown.push_back(platform().last_presented());
            under_panel.push_back(screen().pixel(600, 600));
            over_mover.push_back(screen().pixel(420, 305));
        }
    });
    run_frames(24);

    ASSERT_EQ(shown.size(), 4u);
    EXPECT_TRUE(shown[0].empty()) << "neither the world nor the panel changed";
    EXPECT_EQ(shown[1], (std::vector<Rect>{{400, 300, 26, 16}}));
    EXPECT_TRUE(shown[2].empty());
    EXPECT_TRUE(shown_whole()) << "the last frame is a full repaint to compare with";
    // The panel blends once over the world, as in the full repaint: no darkening or
    // lightening where nothing changed, and the same colour over the mover.
    EXPECT_EQ(std::count(under_panel.begin(), under_panel.end(), under_panel.front()), 4);
    EXPECT_NE(over_mover[1], under_panel.front());
    EXPECT_EQ(over_mover[1], over_mover[3]);
    EXPECT_EQ(screen().pixel(402, 305), under_panel.front())
        << "the old place shows the panel over the ground";
}

TEST_F(RepaintTest, queued_actions_run_after_both_groups_in_a_full_repaint_and_late_ones_wait_a_frame) {
    the_game().log_fps = false;
    show(filled(10, 10, BLUE), {0, 0}, 0, RenderingGroup::UI);
    std::vector<std::string> journal;
    auto action = [&](std::string name) {
        return [&journal, name, this] {
            journal.push_back(name + " ran in frame " + std::to_string(frame()) + " over " +
                              describe(screen().pixel(1, 1)));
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
    EXPECT_EQ(whole, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(screen().pixel(510, 310), BACKGROUND);
}

TEST_F(RepaintTest, half_transparent_ui_sprites_over_a_still_world_keep_their_colour) {
    the_game().log_fps = false;
    show(filled(20, 20, {255, 255, 255, 128}), {50, 50}, 0, RenderingGroup::UI);
    std::vector<Color> seen;
    each_frame(TickOrder::POST_RENDER, [&](int frame) {
        if (frame >= 15)
            seen.push_back(screen().pixel(60, 60));
    });
    run_frames(20);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_PRED2(near, seen.front(), (Color{153, 128, 128}));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), seen.front()), 5)
        << "no darkening or lightening over frames";
}

// The property that makes partial repaints safe: frame after frame of random changes,
// the window holds exactly what a full repaint of the same scene gives, and every pixel
// that changed lies in an area that was shown.
TEST_F(RepaintTest, partial_repaints_give_the_same_picture_as_full_repaints) {
    the_game().log_fps = false;
    std::mt19937 random(20240611);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };

    std::vector<RefPtr<Surface>> images{
        filled(30, 20, RED),
        filled(50, 50, {50, 200, 0, 128}),
        soft_disc(40, BLUE),
        soft_disc(64, WHITE)->converted(SDL_PIXELFORMAT_ARGB8888), // prepared: drawn from encoded tiles
        soft_disc(150, RED)->converted(SDL_PIXELFORMAT_ARGB8888),  // several tiles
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
        if (pick(0, 3) == 0)
            sprites.back()->auto_update = false;
    };
    for (int i = 0; i < 25; ++i)
        add_sprite(RenderingGroup::DEFAULT);
    for (int i = 0; i < 3; ++i)
        add_sprite(RenderingGroup::UI);
    // Large scenery above the movers, as the game's foreground.
    show(soft_disc(400, GREEN)->converted(SDL_PIXELFORMAT_ARGB8888), {400, 200}, 100);

    int action_frame = -1;
    auto change_something = [&](int frame) {
        auto& sprite = sprites[static_cast<std::size_t>(pick(0, static_cast<int>(sprites.size()) - 1))];
        bool const in_ui = sprite->group == RenderingGroup::UI;
        switch (pick(0, 12)) {
        case 0:
        case 1:
        case 2: {
            // Move a little, through the entity or straight on the sprite.
            Vector2 const step(pick(-8, 8) + pick(0, 1) * 0.5, pick(-8, 8));
            if (sprite->auto_update)
                entity_of(*sprite).position() += step;
            else
                sprite->set_position(sprite->position() + step);
            break;
        }
        case 3:
            sprite->set_position(random_place());
            entity_of(*sprite).set_position(sprite->position());
            break;
        case 4:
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
    int partial_frames = 0;
    std::string failure;
    each_frame(TickOrder::ENTITY, [&](int frame) {
        int const changes = pick(0, 3);
        for (int i = 0; i < changes && !sprites.empty(); ++i)
            change_something(frame);
    });
    each_frame(TickOrder::POST_RENDER, [&](int frame) {
        if (!failure.empty())
            return;
        expected->blit(*renderer().background(), 0, 0);
        for (auto const* group : {&world(), &ui()})
            for (auto const& sprite : group->sprites())
                expected->blit(*sprite->image, sprite->rect.x, sprite->rect.y);
        if (action_frame == frame)
            expected->fill_rect({600, 300, 40, 3}, WHITE);
        if (auto const difference = first_difference(screen(), *expected); !difference.empty()) {
            failure = "frame " + std::to_string(frame) + " differs from a full repaint " + difference;
            return;
        }

        if (shown_whole())
            return;
        ++partial_frames;
        auto const& shown = platform().last_presented();
        SDL_LockSurface(screen().sdl());
        SDL_LockSurface(previous->sdl());
        for (int y = 0; y < 720 && failure.empty(); ++y) {
            auto const* now = static_cast<Uint32 const*>(screen().sdl()->pixels) + y * 1280;
            auto* before = static_cast<Uint32*>(previous->sdl()->pixels) + y * 1280;
            if (std::memcmp(now, before, 1280 * 4) == 0)
                continue;
            std::vector<char> shown_in_row(1280, 0);
            for (auto const& area : shown) {
                if (area.y <= y && y < area.bottom())
                    std::fill(shown_in_row.begin() + std::clamp(area.x, 0, 1280),
                              shown_in_row.begin() + std::clamp(area.right(), 0, 1280), 1);
            }
            for (int x = 0; x < 1280; ++x) {
                if (now[x] != before[x] && !shown_in_row[static_cast<std::size_t>(x)]) {
                    failure = "frame " + std::to_string(frame) + " changed (" + std::to_string(x) + ", " +
                              std::to_string(y) + ") without showing it";
                    break;
                }
            }
        }
        SDL_UnlockSurface(previous->sdl());
        SDL_UnlockSurface(screen().sdl());
    });
    // What the window showed last, for the next frame's check.
    each_frame(TickOrder::POST_RENDER, [&](int) {
        SDL_LockSurface(screen().sdl());
        SDL_LockSurface(previous->sdl());
        std::memcpy(previous->sdl()->pixels, screen().sdl()->pixels, 720 * 1280 * 4);
        SDL_UnlockSurface(previous->sdl());
        SDL_UnlockSurface(screen().sdl());
    });
    run_frames(frames);

    EXPECT_EQ(failure, "");
    EXPECT_GT(partial_frames, frames / 2) << "the partial way must be the common one";
}

} // namespace
} // namespace vorlix
