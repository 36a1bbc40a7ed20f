#pragma once

// The keys the rules read, and the controls that hold them unless the player binds others.

#include "engine/platform/input_map.h"

namespace vorlix {

// What a gamepad's B holds: it closes what is open, and unlike Escape never pauses.
inline constexpr Key back_key = SDLK_AC_BACK;

// Up and Down steer the fire: the arrows, W and S, a pad's left stick and D-pad, a finger
// held on the right quarter of a touch screen, above or below its middle. Space
// shoots: the key, a pad's A and right trigger. Escape pauses and closes the shop: the key
// and Start. The back key closes the shop: B.
InputMap default_controls();

} // namespace vorlix
