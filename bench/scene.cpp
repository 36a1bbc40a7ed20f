#include "bench/late_wave.h"
#include "bench/sections.h"

#include "engine/game.h"
#include "engine/platform/host.h"

#include <SDL.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

// The late-wave scene shown in a window at the pace the window allows: in a page, at the
// browser's animation frames, so the frames a second it prints are the page's own.

namespace vorlix::bench {

namespace {

class Scene final : public host::Frames {
public:
    Scene(SDL_Window* window, int seconds) : m_window(window), m_seconds(seconds) {
        m_surface = SDL_GetWindowSurface(window);
        if (!m_surface)
            throw std::runtime_error(std::string("no window surface: ") + SDL_GetError());
        m_scene.show_on(m_surface);
        SDL_UpdateWindowSurface(m_window);
        m_second_start = Clock::now();
    }

    bool frame() override {
        SDL_PumpEvents();
        m_scene.scaled_frame(m_surface);
        SDL_UpdateWindowSurface(m_window);
        ++m_frames;
        auto const now = Clock::now();
        if (now - m_second_start >= std::chrono::seconds(1)) {
            double const seconds = std::chrono::duration<double>(now - m_second_start).count();
            std::printf("late-wave scene: %.1f frames a second\n", m_frames / seconds);
            std::fflush(stdout);
            m_frames = 0;
            m_second_start = now;
            if (++m_seconds_done >= m_seconds)
                return false;
        }
        return true;
    }
    Game& pacing() override { return m_scene.game(); }

private:
    using Clock = std::chrono::steady_clock;
    SDL_Window* m_window;
    SDL_Surface* m_surface = nullptr;
    int m_seconds;
    LateWave m_scene;
    Clock::time_point m_second_start;
    int m_frames = 0;
    int m_seconds_done = 0;
};

} // namespace

void run_scene(int seconds) {
#ifdef __EMSCRIPTEN__
    // A page has no DISPLAY: its canvas is the display, asked for by name.
    setenv("SDL_VIDEODRIVER", "emscripten", 0);
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw std::runtime_error(std::string("no video: ") + SDL_GetError());
    SDL_Window* window =
        SDL_CreateWindow("Vorlix: late wave", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1280, 720, 0);
    if (!window)
        throw std::runtime_error(std::string("no window: ") + SDL_GetError());
    {
        // In a page this never returns, and the scene stays where it is for the frames.
        Scene scene(window, seconds);
        host::run_frames(scene);
    }
    SDL_DestroyWindow(window);
}

} // namespace vorlix::bench
