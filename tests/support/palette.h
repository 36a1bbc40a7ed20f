#pragma once

// Colours the pixel tests paint with: far enough apart that a blend shows.

#include "engine/core/color.h"

namespace vorlix::testing::palette {

constexpr Color BACKGROUND{50, 0, 0};
constexpr Color RED{220, 30, 0};
constexpr Color GREEN{50, 200, 0};
constexpr Color BLUE{0, 40, 230};
constexpr Color WHITE{255, 255, 255};

} // namespace vorlix::testing::palette
