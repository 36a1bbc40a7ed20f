#pragma once

// The game at a late wave, kept full by hand (55 coins, a few dozen figures, dragons flying
// at a high rate), on a scripted platform: the scene the game-frame benchmark times and
// the page's late-wave scene shows.

#include "bench/harness.h"
#include "engine/core/log.h"
#include "engine/platform/sdl/letterbox.h"

#include <SDL.h>
#include <cstddef>
#include <memory>
#include <typeindex>

namespace vorlix {
class Game;
class ScriptedPlatform;
class Session;
} // namespace vorlix

namespace vorlix::bench {

class LateWave {
public:
    // Starts a game and plays it into the late wave (600 frames).
    LateWave();
    ~LateWave();
    LateWave(LateWave const&) = delete;
    LateWave& operator=(LateWave const&) = delete;

    Game& game() { return *m_game; }
    void open_shop();
    void frame();
    // The same frame with the world repainted in full, whatever the renderer would choose.
    void full_frame();
    // A new fullscreen window: shown whole once, as the platform does after a resize.
    void show_on(SDL_Surface* window);
    // Fullscreen: the frame, then its changed areas scaled into the window, as the real
    // platform shows them.
    void scaled_frame(SDL_Surface* window);
    // The naive way: the same blits, then the whole picture scaled in SDL's fastest form,
    // a plain stretch without blending.
    void naive_scaled_frame(SDL_Surface* window);
    // The frame without its drawing: events, ticks and collisions.
    void logic();
    // The same pictures, each blitted whole in draw order over the background.
    void naive_frame();
    std::size_t count(std::type_index type) const;

private:
    void keep_the_wave_full();

    LogCapture m_quiet;
    ScriptedPlatform* m_platform = nullptr;
    std::unique_ptr<Session> m_session;
    Game* m_game = nullptr;
    NaivePictures m_naive_pictures;
    Letterbox m_letterbox{1280, 720};
};

} // namespace vorlix::bench
