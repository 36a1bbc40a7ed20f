#include "app/session.h"

#include "app/identity.h"
#include "app/lent_platform.h"
#include "app/menus/records_screen.h"
#include "engine/core/app_name.h"
#include "engine/core/contract.h"
#include "engine/core/log.h"
#include "engine/platform/host.h"
#include "engine/platform/sdl/sdl_platform.h"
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
    // Whoever starts a run (the program, the fuzzer, a benchmark) has the game's name
    // given for its folders, replays and error lines.
    set_app_name(game_name);
    m_game.fps_cap = options.fps_cap ? *options.fps_cap : fps_cap_from_environment(options.errors);
    if (options.config_folder) {
        m_settings_file.emplace(*options.config_folder, options.errors);
        m_settings = m_settings_file->settings();
        WindowMode mode;
        mode.fullscreen = m_settings.fullscreen;
        if (m_settings.window)
            mode.size = std::pair{m_settings.window->width, m_settings.window->height};
        m_game.platform().ask_window_mode(mode);
        m_game.platform().on_window_mode_changed = [this](WindowMode const& changed) {
            keep_window_mode(changed);
        };
    }
    if (options.data_folder)
        m_scores.emplace(*options.data_folder, options.errors);
    m_options = options;
    m_music_override = m_effects_override = options.volume;
    m_muted_override = options.muted;
    apply_settings();
}

Settings Session::settings() const {
    Settings settings = m_settings;
    settings.music_volume = m_music_override.value_or(settings.music_volume);
    settings.effects_volume = m_effects_override.value_or(settings.effects_volume);
    settings.muted = m_muted_override.value_or(settings.muted);
    return settings;
}

void Session::change_settings(Settings const& changed) {
    Settings const now = settings();
    if (changed.music_volume != now.music_volume)
        m_music_override.reset();
    if (changed.effects_volume != now.effects_volume)
        m_effects_override.reset();
    if (changed.muted != now.muted)
        m_muted_override.reset();
    Settings kept = changed;
    // What an override still holds is not the player's: the kept value stays.
    kept.music_volume = m_music_override ? m_settings.music_volume : changed.music_volume;
    kept.effects_volume = m_effects_override ? m_settings.effects_volume : changed.effects_volume;
    kept.muted = m_muted_override ? m_settings.muted : changed.muted;
    kept.window = m_settings.window;
    bool const fullscreen = kept.fullscreen != m_settings.fullscreen;
    m_settings = kept;
    apply_settings();
    // The platform tells the switch back (keep_window_mode), which keeps it.
    if (fullscreen)
        m_game.platform().switch_fullscreen(kept.fullscreen);
    save_settings();
}

namespace {
// The window's own platform, whether the session owns it or the program lends it
// (app/lent_platform.h); none for a replay's or a test's.
SdlPlatform* real_window(Platform& platform) {
    if (auto* lent = dynamic_cast<LentPlatform*>(&platform))
        return dynamic_cast<SdlPlatform*>(&lent->owner());
    return dynamic_cast<SdlPlatform*>(&platform);
}
} // namespace

void Session::apply_settings() {
    Settings const now = settings();
    if (m_audio) {
        m_audio->set_music_volume(now.music_volume);
        m_audio->set_effects_volume(now.effects_volume);
        m_audio->set_muted(now.muted);
    }
    // Only the window's own platform reads pads and keys through a table; a replay's or a
    // test's platform plays the keys it was given.
    if (auto* window = real_window(m_game.platform())) {
        window->set_input_map(controls_for(now.bindings));
        window->set_stick_release_point(now.dead_zone * 32'768 / 100);
    }
    if (m_feedback) {
        m_feedback->set_soften_flashes(now.soften_flashes);
        m_feedback->set_controls(now.bindings, pad_type());
    }
}

void Session::capture_controls(bool on) {
    if (auto* window = real_window(m_game.platform()))
        window->set_input_map(on ? InputMap::capturing() : controls_for(m_settings.bindings));
}

std::optional<SDL_GameControllerType> Session::pad_type() {
    if (auto const* window = real_window(m_game.platform()))
        return window->last_pad_type();
    return std::nullopt;
}

void Session::open_audio() {
    if (!m_options.sound || m_audio)
        return;
    std::optional<Audio>& audio = m_options.kept_audio ? *m_options.kept_audio : m_own_audio;
    if (!audio)
        audio.emplace(game_sounds(), m_options.errors);
    m_audio = &*audio;
    apply_settings();
    m_sound.emplace(*m_audio);
    m_sound->on_mute_changed = [this](bool muted) { keep_muted(muted); };
}

Session::~Session() {
    if (m_window_size_changed)
        save_settings();
}

void Session::keep_muted(bool muted) {
    m_settings.muted = muted;
    m_muted_override.reset();
    save_settings();
}

void Session::keep_window_mode(WindowMode const& mode) {
    if (mode.size) {
        WindowSize const size{mode.size->first, mode.size->second};
        m_window_size_changed = m_window_size_changed || m_settings.window != size;
        m_settings.window = size;
    }
    if (mode.fullscreen != m_settings.fullscreen) {
        m_settings.fullscreen = mode.fullscreen;
        save_settings();
    }
}

void Session::save_settings() {
    if (!m_settings_file)
        return;
    m_settings_file->save(m_settings);
    m_window_size_changed = false;
}

// What a launched run holds besides the game, in the order it is made; let go of in the
// reverse order when the run ends.
struct Session::Run {
    LaunchOptions options;
    std::optional<KeptReplays> replays;
    std::optional<Records> records;
    // The run's frames went to whoever listened before (a recording): they go back there.
    decltype(Game::on_frame_end) listened_before;
    // Made once opened and kept for the run; it outlives the menus, which hold it while it
    // shows.
    std::shared_ptr<OptionsScreen> options_screen;
    // Before the feedback, whose pause band its buttons lie on.
    std::optional<Menus> menus;
    std::optional<Feedback> feedback;
};

void Session::launch(LaunchOptions const& options) {
    begin(options);
    struct Frames final : host::Frames {
        Session& session;
        explicit Frames(Session& session) : session(session) {}
        bool frame() override { return session.frame(); }
        Game& pacing() override { return session.game(); }
    } frames{*this};
    // A page cannot block: there the browser calls the frames, and this does not come back.
    host::run_frames(frames);
}

void Session::begin(LaunchOptions const& launch) {
    verify(!m_run, "A session runs once at a time.");
    // Every picture first, so that a missing one stops the run before sound says anything.
    load_game_pictures();
    open_audio();
    set_up_game();
    m_run = std::make_unique<Run>();
    Run& run = *m_run;
    run.options = launch;
    LaunchOptions const& options = run.options;
    // Records first, so that the game-over screen shows the game already kept.
    if (m_scores && m_options.seed)
        run.replays.emplace(*m_options.data_folder, *m_options.seed, m_options.errors);
    if (m_scores)
        run.records.emplace(*m_scores, run.replays ? &*run.replays : nullptr);
    // The run's frames go to whoever listened before (a recording), then to the kept
    // replays, until the run ends however it ends.
    run.listened_before = m_game.on_frame_end;
    if (run.replays)
        m_game.on_frame_end = [&run](std::span<Event const> events, std::uint64_t elapsed_ms) {
            if (run.listened_before)
                run.listened_before(events, elapsed_ms);
            run.replays->frame(static_cast<std::uint32_t>(elapsed_ms), events);
        };
    if (options.menus)
        run.menus.emplace();
    m_menus = run.menus ? &*run.menus : nullptr;
    if (run.menus && run.records) {
        auto const open_records =
            RecordsScreen::add_to(*run.menus, *run.records, {.watch = options.watch, .offer = options.offer},
                                  m_told_replays, m_options.errors);
        if (options.records_open)
            open_records();
    }
    if (options.feedback) {
        SoundSink* sound = options.sound ? options.sound : m_sound ? &*m_sound : nullptr;
        run.feedback.emplace(sound, run.records ? &*run.records : nullptr);
    }
    m_feedback = run.feedback ? &*run.feedback : nullptr;
    apply_settings();
    // The options belong to a run played for the player, whose settings are kept.
    if (run.menus && m_settings_file) {
        auto const open_options = [this, &run] {
            if (!run.options_screen) {
                OptionsPanel::Target target{
                    .settings = [this] { return settings(); },
                    .change = [this](Settings const& changed) { change_settings(changed); },
                    .capture = [this](bool on) { capture_controls(on); },
                    .back = {},
                };
                run.options_screen = std::make_shared<OptionsScreen>(*run.menus, std::move(target),
                                                                     [this] { return pad_type(); });
            }
            if (run.menus->top() != run.options_screen.get())
                run.menus->open(run.options_screen);
        };
        run.menus->add_button(MenuPlace::StartScreen, "OPTIONS", open_options);
        run.menus->add_button(MenuPlace::GameOver, "OPTIONS", open_options);
        run.menus->add_button(MenuPlace::Pause, "OPTIONS", open_options);
    }
    if (run.menus && options.leave)
        run.menus->add_button(MenuPlace::Pause, "QUITTER LA PARTIE", options.leave);
    m_game.begin();
}

bool Session::frame() {
    verify(m_run != nullptr, "A session's frames come after its begin.");
    if (m_game.run_frame())
        return true;
    end();
    return false;
}

void Session::end() {
    if (!m_run)
        return;
    m_game.finish();
    m_feedback = nullptr;
    m_menus = nullptr;
    m_game.on_frame_end = m_run->listened_before;
    m_run.reset();
}

} // namespace vorlix
