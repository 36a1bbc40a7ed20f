#include "app/identity.h"
#include "engine/core/app_name.h"

#include <SDL.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>

int main(int argc, char** argv) {
    // As the program does first: folders, replays and error lines use the game's name.
    vorlix::set_app_name(vorlix::game_name);
    // SDL silently picks another driver when no display exists; tests always run headless.
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Settings and best scores never come from, or go to, the home folder.
    std::string saved = (std::filesystem::temp_directory_path() / "vorlix-home-XXXXXX").string();
    if (!mkdtemp(saved.data()))
        return 1;
    SDL_setenv("XDG_CONFIG_HOME", (saved + "/config").c_str(), 1);
    SDL_setenv("XDG_DATA_HOME", (saved + "/data").c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    int const status = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(saved, ignored);
    return status;
}
