#include <SDL.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // SDL silently picks another driver when no display exists; tests always run headless.
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
