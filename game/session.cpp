/*
 * Sets up a run from its options and launches the game with its sound. The shared state is reset
 * first, then the game is built, the frame cap chosen and audio opened if asked for. The sink
 * plays through the audio module, so it is made last.
 */
#include "game/session.h"

#include "engine/core/log.h"
#include "engine/systems/world.h"
#include "game/vorlix.h"

#include <cstdlib>
#include <string>

namespace vorlix {

namespace {
// The cap VORLIX_FPS_CAP asks for: 0 when unset; a bad value is told in one line and means
// no cap.
int fps_cap_from_environment(std::FILE* errors) {
    char const* text = std::getenv("VORLIX_FPS_CAP");
    if (!text)
        return 0;
    // A parsed 0 is a valid answer and is returned without an error line.
    if (auto cap = Game::parse_fps_cap(text))
        return *cap;
    report_error("ignoring VORLIX_FPS_CAP=\"" + std::string(text) +
                     "\": expected a whole number of frames per second from 0 to " +
                     std::to_string(Game::max_fps_cap) + "; running without a frame cap.",
                 errors);
    return 0;
}
} // namespace

Session::FreshState::FreshState() {
    reset_game_state();
    Entity::next_id = 0;
}

Session::FreshState::~FreshState() {
    reset_game_state();
    Entity::next_id = 0;
}

Session::Session(std::unique_ptr<Platform> platform, std::unique_ptr<Random> random, SessionOptions options)
    : m_game(std::move(platform), std::move(random)) {
    // An option of 0 counts as set, so the environment is then not read.
    m_game.fps_cap = options.fps_cap ? *options.fps_cap : fps_cap_from_environment(options.errors);
    if (options.sound) {
        m_audio.emplace(options.errors);
        m_audio->set_volume(options.volume);
        m_audio->set_muted(options.muted);
        m_sound.emplace(*m_audio);
    }
}

Session::~Session() = default;

void Session::launch(LaunchOptions const& options) {
    // A copy, so the caller's options stay unchanged when the session's sink is filled in.
    LaunchOptions with_sound = options;
    if (!with_sound.sound && m_sound)
        with_sound.sound = &*m_sound;
    launch_game(with_sound);
}

} // namespace vorlix
