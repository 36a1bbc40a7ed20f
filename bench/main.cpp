/*
 * Reads all arguments first, because the clock must be chosen before anything is timed, then runs
 * the sections asked for. The scene and the start benchmark return early, without the clock line
 * or the summary. The other sections run in a fixed order and the goals they recorded are printed
 * last.
 */
#include "app/identity.h"
#include "bench/harness.h"
#include "bench/sections.h"
#include "engine/core/app_name.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    vorlix::set_app_name(vorlix::game_name);
    // vorlix_bench [--wall | --processor] [section | scene]
    char const* only = nullptr;
    // Options and a name may come in either order, and the last of several names wins.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--wall") == 0)
            vorlix::bench::time_by(vorlix::bench::TimeKind::wall);
        else if (std::strcmp(argv[i], "--processor") == 0)
            vorlix::bench::time_by(vorlix::bench::TimeKind::processor);
        else
            only = argv[i];
    }
    if (only && std::strcmp(only, "scene") == 0) {
        vorlix::bench::run_scene(10);
        return 0;
    }
    if (only && std::strcmp(only, "start") == 0) {
        vorlix::bench::run_first_start();
        return 0;
    }
    std::printf("Timed by %s\n", vorlix::bench::time_kind_name());
    // Without a name every section here is wanted.
    auto wanted = [only](char const* section) { return !only || std::strcmp(only, section) == 0; };
    if (wanted("rendering"))
        vorlix::bench::run_rendering();
    if (wanted("collision"))
        vorlix::bench::run_collision();
    if (wanted("game"))
        vorlix::bench::run_game_frame();
    vorlix::bench::print_summary();
    return 0;
}
