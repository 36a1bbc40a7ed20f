#pragma once

// One run of the game and everything that must live exactly as long as it, made in the
// order each part needs and let go of in the reverse order.

#include "app/audio_sink.h"
#include "app/best_scores.h"
#include "app/feedback/feedback.h"
#include "app/kept_replays.h"
#include "app/menus/menus.h"
#include "app/menus/options_screen.h"
#include "app/records.h"
#include "app/settings.h"
#include "engine/audio/audio.h"
#include "engine/fonts.h"
#include "engine/game.h"
#include "game/powerup_menu.h"
#include "game/vorlix.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace vorlix {

// What a launched run shows and plays around the rules.
struct LaunchOptions {
    // Where the sounds go; none is the session's own (silent without sound).
    SoundSink* sound = nullptr;
    // The effects, overlays and sounds around the rules (app/feedback/feedback.h). Without
    // them the game plays exactly the same, only bare; records are kept either way.
    bool feedback = true;
    // The menus by keys and pad, and the shell's own buttons and screens
    // (app/menus/menus.h). Off, keys reach the rules untouched: a replay played, the fuzzer.
    bool menus = false;
    // With the menus and the records: a REGARDER button on each best score whose replay
    // plays, which hands the replay's file here; none shows no such button.
    std::function<void(std::filesystem::path const& replay)> watch = {};
    // With the menus and the records: a TÉLÉCHARGER button beside each REGARDER, which hands
    // the replay's file here to give it to the player; none shows no such button.
    std::function<void(std::filesystem::path const& replay)> offer = {};
    // The records screen open from the start, as a run that comes back from watching has it.
    bool records_open = false;
    // With the menus: QUITTER LA PARTIE on the pause, which calls this. The rules have no way
    // out of a game: the caller ends the run, which counts nothing of the game left.
    std::function<void()> leave = {};
};

struct SessionOptions {
    // The frame cap; unset reads VORLIX_FPS_CAP. A replay holds its frames' waits already
    // and passes 0.
    std::optional<int> fps_cap{};
    // Where a bad VORLIX_FPS_CAP and audio problems are told, with the program's other
    // errors.
    std::FILE* errors = stderr;
    // Sound and music through the audio device; off, the run is silent and opens no device
    // (a headless replay, most tests).
    bool sound = false;
    // Where the audio is kept from run to run: the first run with sound opens it there, the
    // runs after play on it (a page's audio cannot be closed and opened again safely, and
    // a desktop's need not be). Unset, a run with sound opens its own. Outlives the session.
    std::optional<Audio>* kept_audio = nullptr;
    // For this run only, over the settings (--volume, --mute); never written.
    std::optional<int> volume{};
    std::optional<bool> muted{};
    // Where the settings and the best scores are kept between runs; unset, the run neither
    // reads nor writes them (a replay, most tests).
    std::optional<std::filesystem::path> config_folder{};
    std::optional<std::filesystem::path> data_folder{};
    // The seed the run's random source was made from, when the run plays for the player:
    // with the data folder, every game is then kept as a replay (app/kept_replays.h).
    std::optional<std::uint64_t> seed{};
};

class Session {
public:
    // Starts a fresh run on the platform (already initialised) and the random source.
    Session(std::unique_ptr<Platform> platform, std::unique_ptr<Random> random, SessionOptions options = {});
    ~Session();
    Session(Session const&) = delete;
    Session& operator=(Session const&) = delete;

    Game& game() { return m_game; }
    // The audio module, once the session with sound has launched.
    Audio* audio() { return m_audio; }
    // The best scores, when the session keeps them.
    BestScores* scores() { return m_scores ? &*m_scores : nullptr; }
    // The menus, while a launched run with menus plays.
    Menus* menus() { return m_menus; }
    // The game's entry: the start screen, then frames until the close request. Every game
    // lost is kept in the best scores when the session keeps them, and as a replay when it
    // knows the seed.
    void launch(LaunchOptions const& options = {});
    // launch() in three steps, for a caller that plays runs one after another in frames it
    // drives: begin() up to the first frame, frame() for one (false once the run has ended
    // and let go of what it held, as end() does), end() to end it early.
    void begin(LaunchOptions const& options = {});
    bool frame();
    void end();

    // The settings as they hold in this run: the player's, with this run's --volume and
    // --mute over them.
    Settings settings() const;
    // Applies `settings` at once (sound, fullscreen, controls, the stick's dead zone, the
    // flashes) and keeps them when the session keeps settings. A volume or the mute
    // changed from what holds now is the player's choice again: this run's --volume or
    // --mute no longer holds for it. The window's size is left as it is.
    void change_settings(Settings const& settings);
    // While on, the window's controls come as they are (see InputMap::capturing), for a
    // screen that waits for a control to bind; off, they mean what the bindings say.
    void capture_controls(bool on);
    // The kind of the pad used last, to name its buttons; none without a pad.
    std::optional<SDL_GameControllerType> pad_type();

private:
    // Puts the shared game state and the entity numbering back to a program's start when
    // made, and again when the run is over, so the next run starts clean.
    struct FreshState {
        FreshState();
        ~FreshState();
        FreshState(FreshState const&) = delete;
        FreshState& operator=(FreshState const&) = delete;
    };

    // What the player changes in play (M, fullscreen, the window's size) is kept; the
    // window's size only when the run ends, as a drag gives one size after another.
    void open_audio();
    void keep_muted(bool muted);
    void keep_window_mode(WindowMode const& mode);
    void save_settings();
    // Hands the settings to whatever follows them: the audio, the window's controls and
    // pads, the feedback.
    void apply_settings();

    // Declared in the order of making; each part only relies on those above it.
    FreshState m_fresh_state;
    fonts::FontModule m_fonts;
    PowerupMenu::ClassConstants m_shop_constants;
    Game m_game;
    SessionOptions m_options;
    std::optional<SettingsFile> m_settings_file;
    // The settings as the player left them, without this run's command-line overrides.
    Settings m_settings;
    bool m_window_size_changed = false;
    // The replays whose problem the records screen told.
    std::shared_ptr<std::set<std::string>> m_told_replays = std::make_shared<std::set<std::string>>();
    std::optional<BestScores> m_scores;
    // This run's --volume and --mute, until the player changes what they set.
    std::optional<int> m_music_override;
    std::optional<int> m_effects_override;
    std::optional<bool> m_muted_override;
    // Made after the platform and let go of before it, whose end shuts SDL down; the run's
    // own, or the one kept from run to run.
    std::optional<Audio> m_own_audio;
    Audio* m_audio = nullptr;
    std::optional<AudioSink> m_sound;
    // The launched run's feedback and menus, while it runs; owned by m_run.
    Feedback* m_feedback = nullptr;
    Menus* m_menus = nullptr;
    // What the launched run holds, from begin() to its end; let go of first.
    struct Run;
    std::unique_ptr<Run> m_run;
};

} // namespace vorlix
