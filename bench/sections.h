#pragma once

// The benchmark's sections, each in its own file, in the order the program runs them;
// `vorlix_bench <section>` runs one (rendering, collision, game).

namespace vorlix::bench {

void run_rendering();
void run_collision();
void run_game_frame();

} // namespace vorlix::bench
