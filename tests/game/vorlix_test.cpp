#include "game/vorlix.h"

#include "game/coin_spawner.h"
#include "game/coins.h"
#include "game/fire.h"
#include "game/grounds.h"
#include "support/gameplay.h"

namespace vorlix {
namespace {

class LaunchGameTest : public testing::GameFixture {
protected:
    LaunchGameTest() : GameFixture(false) {}
};

TEST_F(LaunchGameTest, runs_until_the_close_request_with_the_overlay_off) {
    testing::TemporaryAssetRoot assets;
    testing::write_game_pictures(assets);
    platform().close_after(3);
    launch_game();
    EXPECT_FALSE(the_game().log_fps);
    EXPECT_EQ(platform().frames_started(), 4);
    ASSERT_EQ(log().size(), 18u);
    EXPECT_EQ(log().front(), "System RenderingSystem started");
    EXPECT_EQ(log()[5], "System CollisionSystem started");
    EXPECT_EQ(log()[6], "System RenderingSystem stopped");
    EXPECT_EQ(log().back(), "Destroying <System CollisionSystem>");
}

class ScreensTest : public testing::GameplayFixture {};

TEST_F(ScreensTest, start_screen_shows_the_start_button) {
    at_frame(0, [&] {
        auto button = single<StartButtonEntity>();
        ASSERT_TRUE(button);
        EXPECT_EQ(button->id, 0);
        EXPECT_EQ(button->position(), Vector2(440, 300));
        EXPECT_EQ(world().entities.size(), 1u);
    });
    launch(2);
}

} // namespace
} // namespace vorlix
