#include "engine/assets.h"
#include "engine/contract.h"
#include "engine/fonts.h"
#include "engine/game.h"
#include "engine/random.h"
#include "engine/sdl_platform.h"
#include "game/powerup_menu.h"
#include "game/vorlix.h"

#include <cstdio>
#include <exception>
#include <memory>

int main() {
    try {
        // Resolved before anything opens, so a missing asset directory is told at once.
        vorlix::assets::assets_location();
        vorlix::fonts::FontModule fonts;
        vorlix::Game game(std::make_unique<vorlix::SdlPlatform>(), std::make_unique<vorlix::SystemRandom>());
        // Made once before the game runs, let go before font rendering shuts down.
        vorlix::PowerupMenu::ClassConstants shop_constants;
        vorlix::launch_game();
    } catch (vorlix::ContractViolation const& violation) {
        std::fprintf(stderr, "%s\n", violation.what());
        return 1;
    } catch (vorlix::FatalError const& error) {
        std::fprintf(stderr, "Vorlix: %s\n", error.what());
        return 1;
    } catch (std::exception const& error) {
        std::fprintf(stderr, "Vorlix: %s\n", error.what());
        return 1;
    }
    return 0;
}
