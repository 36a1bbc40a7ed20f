#include "game/vorlix.h"

#include "support/game_fixture.h"

namespace vorlix {
namespace {

class LaunchGameTest : public testing::GameFixture {
protected:
    LaunchGameTest() : GameFixture(false) {}
};

TEST_F(LaunchGameTest, runs_until_the_close_request_with_the_overlay_off) {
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

} // namespace
} // namespace vorlix
