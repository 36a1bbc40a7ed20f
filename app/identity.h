#pragma once

// The game's own name lives with the rules (game/identity.h), so that every shell over
// them spells it the same.

#include "game/identity.h"
