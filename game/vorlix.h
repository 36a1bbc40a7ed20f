#pragma once

namespace vorlix {

// The game's entry: sets the engine up and runs until the window is closed.
void launch_game();

} // namespace vorlix
