/*
 * Hands run_program the arguments after the program's name; an argc of 0 gives none.
 */
#include "game/program.h"

#include <span>

int main(int argc, char** argv) {
    return vorlix::run_program(
        std::span<char const* const>(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)));
}
