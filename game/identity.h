#pragma once

// The game's own name, in one place: its data and settings folders, its installed asset
// folder, its replay files' mark and the start of every error line ("vorlix: ..."). Every
// shell over the rules (the player's program, the score board) hands it to the engine
// (set_app_name) before anything reads it.

#include <string_view>

namespace vorlix {

inline constexpr std::string_view game_name = "vorlix";

} // namespace vorlix
