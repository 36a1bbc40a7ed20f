#include "tools/fuzz/player.h"

#include "engine/platform/replay/replay.h"
#include "support/gameplay.h"

namespace vorlix::fuzz {
namespace {

// FNV-1a: the same digest with every compiler and standard library.
std::uint64_t digest(std::string const& text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

class PlayerTest : public testing::GameplayFixture {};

// A seed's input is pinned, as a replay writes it: the same on every build, whichever order
// a compiler evaluates a call's arguments in, and the same as every replay recorded before.
// 600 frames on the start screen go through the clicks on the start button, the wild
// style's moves and presses, the noise and the stalls. A change that reorders the player's
// draws changes every seed's game, and shows here first.
TEST_F(PlayerTest, a_seeds_input_is_pinned) {
    Player player(1);
    Replay planned;
    // Pinned as the first files wrote it: the input is what is pinned, not the version.
    planned.file_version = 1;
    planned.seed = 1;
    each_frame([&](int) {
        auto plan = player.plan();
        planned.frames.push_back({plan.milliseconds, std::move(plan.events)});
    });
    launch(600);
    ASSERT_EQ(planned.frames.size(), 600u);
    std::string const text = planned.to_text();
    EXPECT_EQ(digest(text), 15256490902750511829ULL) << text.substr(0, 400);
}

} // namespace
} // namespace vorlix::fuzz
