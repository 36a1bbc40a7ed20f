#pragma once

// One run of the game and everything that must live exactly as long as it, made in the
// order each part needs and let go of in the reverse order.

#include "engine/audio/audio.h"
#include "engine/fonts.h"
#include "engine/game.h"
#include "game/audio_sink.h"
#include "game/powerup_menu.h"
#include "game/vorlix.h"

#include <cstdio>
#include <memory>
#include <optional>

namespace vorlix {

struct SessionOptions {
    // The frame cap; unset reads VORLIX_FPS_CAP. A replay holds its frames' waits already
    // and passes 0.
    std::optional<int> fps_cap;
    // Where a bad VORLIX_FPS_CAP and audio problems are told, with the program's other
    // errors.
    std::FILE* errors = stderr;
    // Sound and music through the audio device; off, the run is silent and opens no device
    // (a headless replay, most tests).
    bool sound = false;
    int volume = Audio::default_volume;
    bool muted = false;
};

class Session {
public:
    // Starts a fresh run on the platform (already initialised) and the random source.
    Session(std::unique_ptr<Platform> platform, std::unique_ptr<Random> random, SessionOptions options = {});
    ~Session();
    Session(Session const&) = delete;
    Session& operator=(Session const&) = delete;

    Game& game() { return m_game; }
    // The audio module, when the session has sound.
    Audio* audio() { return m_audio ? &*m_audio : nullptr; }
    // The game's entry: the start screen, then frames until the close request. The
    // session's sound is used unless the options name another sink.
    void launch(LaunchOptions const& options = {});

private:
    // Puts the shared game state and the entity numbering back to a program's start when
    // made, and again when the run is over, so the next run starts clean.
    struct FreshState {
        FreshState();
        ~FreshState();
        FreshState(FreshState const&) = delete;
        FreshState& operator=(FreshState const&) = delete;
    };

    // Declared in the order of making; each part only relies on those above it. A part a
    // later feature adds (settings, best scores) goes where what it needs is made.
    FreshState m_fresh_state;
    fonts::FontModule m_fonts;
    PowerupMenu::ClassConstants m_shop_constants;
    Game m_game;
    // Made after the platform and let go of before it, whose end shuts SDL down.
    std::optional<Audio> m_audio;
    std::optional<AudioSink> m_sound;
};

} // namespace vorlix
