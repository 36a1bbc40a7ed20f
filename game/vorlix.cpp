#include "game/vorlix.h"

#include "engine/game.h"

namespace vorlix {

void launch_game() {
    game().initialize_game();
    game().log_fps = false;
    game().start();
}

} // namespace vorlix
