#include "engine/platform/host.h"

#include "engine/core/log.h"
#include "engine/game.h"

#include <cstdint>
#include <emscripten.h>
#include <emscripten/stack.h>
#include <exception>

// Emscripten's JavaScript functions are C functions, declared at the top level.
// clang-format off
EM_JS(int, runs_under_node, (), {
    return ENVIRONMENT_IS_NODE ? 1 : 0;
});

// Leaving main unwinds nothing: the objects of main's callers stay in place. Every later
// call from the page into the program (the frames, SDL's input and audio callbacks) must
// then run below them; the stack pointer is set there once main has been left, before
// the browser's next task.
EM_JS(void, keep_stack_below, (std::uintptr_t stack), {
    Promise.resolve().then(function() { stackRestore(stack); });
});
// clang-format on

namespace vorlix::host {

namespace {

FramePacer pacer;

// Unseen frames run one after another for this long in an animation frame: they take no
// more time than they need, and the page still answers between two slices.
constexpr double unseen_slice_ms = 10;

// One animation frame's frames; false once they are over.
bool frames_of_a_slice(Frames& frames) {
    double const end = emscripten_get_now() + unseen_slice_ms;
    do {
        if (!frames.frame())
            return false;
    } while (frames.unseen() && emscripten_get_now() < end);
    return true;
}

void page_frame(void* argument) {
    Frames& frames = *static_cast<Frames*>(argument);
    try {
        Game& game = frames.pacing();
        if (!pacer.due(game.platform().ticks_ms(), game.fps_cap))
            return;
        if (frames_of_a_slice(frames))
            return;
        emscripten_cancel_main_loop();
        emscripten_force_exit(0);
    } catch (std::exception const& error) {
        // As the desktop's program tells it before it exits with status 1.
        emscripten_cancel_main_loop();
        report_error(error.what());
        emscripten_force_exit(1);
    }
}

} // namespace

bool paces_frames() {
    static bool const in_a_page = !runs_under_node();
    return in_a_page;
}

void delay(std::uint32_t) {
    // Nothing blocks in a page: the browser calls each frame when it is due.
}

void run_frames(Frames& frames) {
    // Under node (replays played headless) nothing waits: the frames run one after another.
    if (runs_under_node()) {
        while (frames.frame()) {
        }
        return;
    }
    keep_stack_below(emscripten_stack_get_current());
    // 0: at the browser's animation frames. Throws to leave main, and never returns.
    emscripten_set_main_loop_arg(page_frame, &frames, 0, 1);
}

} // namespace vorlix::host
