#pragma once

// The benchmark's sections, each in its own file, in the order the program runs them;
// `vorlix_bench <section>` runs one (rendering, collision, game). `vorlix_bench scene`
// runs none of them: it shows the late-wave scene in a window for ten seconds and prints
// its frames a second (the page's figure, in a browser). `vorlix_bench start` runs only
// the frames in which games start, the first of a run and the next (not in the default run:
// a whole session each time, on the desktop).

namespace vorlix::bench {

void run_rendering();
void run_collision();
void run_game_frame();
void run_scene(int seconds);
void run_first_start();

} // namespace vorlix::bench
