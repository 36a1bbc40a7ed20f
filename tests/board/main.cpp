#include "engine/core/app_name.h"
#include "game/identity.h"

#include <gtest/gtest.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    // As the board does first: replays are read under the game's name.
    vorlix::set_app_name(vorlix::game_name);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
