#include "app/identity.h"
#include "bench/harness.h"
#include "bench/sections.h"
#include "engine/core/app_name.h"

#include <cstring>

int main(int argc, char** argv) {
    vorlix::set_app_name(vorlix::game_name);
    char const* only = argc > 1 ? argv[1] : nullptr;
    if (only && std::strcmp(only, "scene") == 0) {
        vorlix::bench::run_scene(10);
        return 0;
    }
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
