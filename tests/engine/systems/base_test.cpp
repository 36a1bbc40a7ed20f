#include "support/game_fixture.h"

namespace vorlix {
namespace {

using testing::GameFixture;
class LifetimeTest : public GameFixture {};

TEST_F(LifetimeTest, placeholder_compiles) {
    EXPECT_TRUE(the_game().world);
}

} // namespace
} // namespace vorlix
