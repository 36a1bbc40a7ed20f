/*
 * Checks that the two fixed scenery entities put the right picture at the window corner and on the
 * right layer. One test reads the sprite fields directly. The other writes its own small pictures,
 * draws one frame and compares single pixels, so the effect of the layers is tested as well as
 * their numbers.
 */
#include "game/grounds.h"

#include "support/asset_root.h"
#include "support/game_fixture.h"
#include "support/gameplay.h"

namespace vorlix {
namespace {

class GroundTest : public testing::GameplayFixture {};

TEST_F(GroundTest, the_scenery_shows_its_picture_at_the_window_corner_on_its_layer) {
    RefPtr<Foreground> foreground;
    RefPtr<Objects> objects;
    run(2, [&] {
        foreground = world().spawn_entity(make<Foreground>());
        objects = world().spawn_entity(make<Objects>());
    });
    struct Expected {
        char const* name;
        // These references point into the entities spawned above, so both RefPtrs must stay in
        // scope while the table is used.
        Entity& entity;
        VorlixSprite& sprite;
        char const* picture;
        int layer;
    };
    std::vector<Expected> const expected{
        {"foreground", *foreground, *foreground->foreground, "foreground.png", 200},
        {"objects", *objects, *objects->objects, "objects.png", 100},
    };
    auto const& world_group = the_game().renderer->group(RenderingGroup::DEFAULT);
    for (auto const& e : expected) {
        SCOPED_TRACE(e.name);
        // Compares addresses: the sprite must use the very surface that the asset function
        // returns, not an equal copy.
        EXPECT_EQ(e.sprite.image.ptr(), assets::grounds(e.picture).ptr());
        EXPECT_EQ(e.sprite.rect, Rect(0, 0, 1280, 720));
        EXPECT_EQ(e.sprite.layer, e.layer);
        EXPECT_EQ(e.sprite.group, RenderingGroup::DEFAULT);
        EXPECT_TRUE(world_group.has(e.sprite));
        EXPECT_EQ(e.sprite.attached_entity(), &e.entity);
        EXPECT_EQ(e.entity.position(), Vector2(0, 0));
    }
}

// Own pictures: opaque scenery of different sizes, so that each layer shows somewhere.
class GroundDrawingTest : public testing::GameFixture {
protected:
    // The body of a test runs after this constructor, so the files exist before the scenery is
    // made.
    GroundDrawingTest() {
        m_assets.write_png("grounds", "foreground.png", 20, 20, {255, 0, 0, 255});
        m_assets.write_png("grounds", "objects.png", 40, 40, {0, 255, 0, 255});
    }
    testing::TemporaryAssetRoot m_assets;
};

// A picture on layer 0, like the fire, the coins and the dragons.
class Mover : public Entity {
    VORLIX_OBJECT(Mover, Entity)
public:
    Mover() {
        auto image = Surface::create(60, 60);
        image->fill({0, 0, 255});
        attach_component(make_sprite(image, {0, 0}));
    }
};

TEST_F(GroundDrawingTest, moving_sprites_pass_behind_both_pictures) {
    the_game().on_start([&] {
        // Spawned in the game's order: the moving sprites come later.
        the_game().world->spawn_entity(make<Foreground>());
        the_game().world->spawn_entity(make<Objects>());
        the_game().world->spawn_entity(make<Mover>());
    });
    run_frames(1);
    auto const& screen = platform().screen();
    // All three squares cover this point; red shows because layer 200 beats the later spawn of
    // blue.
    EXPECT_EQ(screen.pixel(5, 5), (Color{255, 0, 0}));
    EXPECT_EQ(screen.pixel(19, 19), (Color{255, 0, 0}));
    // Past the 20-pixel red square but inside the 40-pixel green one; (50, 50) is left to blue
    // alone.
    EXPECT_EQ(screen.pixel(30, 30), (Color{0, 255, 0}));
    EXPECT_EQ(screen.pixel(50, 50), (Color{0, 0, 255}));
}

} // namespace
} // namespace vorlix
