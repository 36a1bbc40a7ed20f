#include "engine/contract.h"
#include "engine/game.h"
#include "engine/random.h"
#include "engine/sdl_platform.h"
#include "game/vorlix.h"

#include <cstdio>
#include <exception>
#include <memory>

int main() {
    try {
        vorlix::Game game(std::make_unique<vorlix::SdlPlatform>(), std::make_unique<vorlix::SystemRandom>());
        vorlix::launch_game();
    } catch (vorlix::ContractViolation const& violation) {
        std::fprintf(stderr, "%s\n", violation.what());
        return 1;
    } catch (vorlix::FatalError const& error) {
        std::fprintf(stderr, "Vorlix: %s\n", error.what());
        return 1;
    }
    return 0;
}
