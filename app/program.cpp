#include "app/program.h"

#include "app/identity.h"
#include "app/lent_platform.h"
#include "app/session.h"
#include "app/watch_screen.h"
#include "engine/assets.h"
#include "engine/core/app_name.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/whole_number.h"
#include "engine/platform/host.h"
#include "engine/platform/replay/replay.h"
#include "engine/platform/replay/replay_platform.h"
#include "engine/platform/scripted/scripted_platform.h"
#include "engine/platform/sdl/sdl_platform.h"
#include "engine/storage/places.h"
#include "game/controls.h"
#include "game/listener.h"
#include "verify/verify.h"

#include <exception>
#include <memory>
#include <utility>

#ifndef VORLIX_VERSION
#error "The build gives the project's version in VORLIX_VERSION."
#endif

namespace vorlix {

std::string_view usage() {
    return "Usage: vorlix [--record FILE | --replay FILE [--headless] | --verify FILE] [--mute] [--volume "
           "N]\n"
           "\n"
           "Vorlix: steer the fire with Up and Down, shoot dragons with Space or the mouse,\n"
           "and stop the coins before they cross the window.\n"
           "\n"
           "Options:\n"
           "  --record FILE   play, and write a replay of the run to FILE\n"
           "  --replay FILE   play FILE back in the window at its recorded pace\n"
           "  --headless      with --replay: play it back at full speed, without a window\n"
           "                  and without sound\n"
           "  --verify FILE   play FILE at full speed, without a window, and print the score\n"
           "                  and wave of the last game lost in it (\"score 42 wave 3\", or\n"
           "                  \"no game lost\"); status 1 when it is not a whole replay\n"
           "  --mute          start with the sound off (M turns it on and off in the game)\n"
           "  --volume N      the music's and the effects' volume, a whole number from 0 to\n"
           "                  100 (default 70)\n"
           "  --help          show this help and exit\n"
           "  --version       show the name and version and exit\n"
           "\n"
           "--mute and --volume hold for this run only, over the volumes and mute kept in the\n"
           "settings, which they never change; what the player then changes in the game (M,\n"
           "the OPTIONS screen) holds and is kept.\n"
           "\n"
           "Environment: VORLIX_FPS_CAP caps the frame rate (a whole number from 0 to 1000;\n"
           "0 or unset means no cap).\n";
}

ParsedOptions parse_options(std::span<char const* const> arguments) {
    ProgramOptions options;
    bool recording = false;
    bool replaying = false;
    bool verifying = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view const argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            options.mode = ProgramOptions::Mode::Help;
            return {options, {}};
        }
        if (argument == "--version") {
            options.mode = ProgramOptions::Mode::Version;
            return {options, {}};
        }
        if (argument == "--record" || argument == "--replay" || argument == "--verify") {
            if (i + 1 >= arguments.size() || std::string_view(arguments[i + 1]).empty())
                return {std::nullopt, "option " + std::string(argument) + " needs a file name"};
            if (recording || replaying || verifying)
                return {std::nullopt, "use one of --record, --replay and --verify, once"};
            (argument == "--record" ? recording : argument == "--replay" ? replaying : verifying) = true;
            options.file = arguments[++i];
            continue;
        }
        if (argument == "--headless") {
            options.headless = true;
            continue;
        }
        if (argument == "--mute") {
            options.mute = true;
            continue;
        }
        if (argument == "--volume") {
            if (i + 1 >= arguments.size())
                return {std::nullopt, "option --volume needs a number from 0 to 100"};
            std::string_view const text = arguments[++i];
            auto const volume = parse_whole_number(text, 0, 100);
            if (!volume)
                return {std::nullopt,
                        "option --volume needs a number from 0 to 100, not '" + std::string(text) + "'"};
            options.volume = volume;
            continue;
        }
        return {std::nullopt, "unknown option '" + std::string(argument) + "'"};
    }
    if (options.headless && !replaying)
        return {std::nullopt, "--headless only goes with --replay FILE"};
    if (recording)
        options.mode = ProgramOptions::Mode::Record;
    if (replaying)
        options.mode = ProgramOptions::Mode::Replay;
    if (verifying)
        options.mode = ProgramOptions::Mode::Verify;
    return {options, {}};
}

namespace {

// The window, its keys and pads read through the game's controls.
std::unique_ptr<SdlPlatform> window_platform() {
    auto platform = std::make_unique<SdlPlatform>();
    platform->set_input_map(default_controls());
    return platform;
}

// The sound as the player left it in the run before.
struct Loudness {
    int music = Audio::default_volume;
    int effects = Audio::default_volume;
    bool muted = false;
};

// Sounds of a watched game: none while the games before it play unseen, then the
// game's own, starting with the music that was asked for last.
class WatchedSound final : public SoundSink {
public:
    WatchedSound(Session& session, Loudness loudness) : m_session(session), m_loudness(loudness) {}

    void shown() {
        m_shown = true;
        if (Audio* audio = m_session.audio()) {
            audio->set_music_volume(m_loudness.music);
            audio->set_effects_volume(m_loudness.effects);
            audio->set_muted(m_loudness.muted);
        }
        music(m_music);
    }
    void play(std::string_view name) override {
        if (m_shown && m_session.audio())
            m_session.audio()->play(name);
    }
    void music(std::string_view name) override {
        m_music = name;
        if (!m_shown || !m_session.audio())
            return;
        if (name.empty())
            m_session.audio()->stop_music();
        else
            m_session.audio()->play_music(name);
    }
    bool toggle_mute() override { return m_session.audio() && m_session.audio()->muted(); }

private:
    Session& m_session;
    Loudness m_loudness;
    bool m_shown = false;
    std::string m_music;
};

// Runs for the player, one after another on the same window, until it is closed: a run
// played (written to `writer` when recording); from its records screen a game watched, after
// which a new run comes back to the records screen; and a replay the player hands a page,
// watched at once, after which a new run starts.
class PlayerRuns final : public host::Frames {
public:
    PlayerRuns(ProgramOptions const& options, std::uint64_t seed, ReplayWriter* writer, std::FILE* err)
        : m_options(options), m_writer(writer), m_err(err), m_window(window_platform()) {
        begin_run(seed, false);
    }

    bool frame() override {
        // A recording holds one run: it takes no file to watch.
        if (auto handed = m_writer ? std::nullopt : host::take_handed_file()) {
            m_session->end();
            m_to_watch = std::move(handed);
            m_from_records = false;
            return next();
        }
        return m_session->frame() || next();
    }
    Game& pacing() override { return m_session->game(); }
    bool unseen() override { return m_replay && m_replay->unseen(); }

private:
    // After a run or a watched game has ended: what comes next, if anything.
    bool next() {
        bool const watched = m_replay != nullptr;
        bool const closed = watched ? m_replay->window_closed() : m_lent->window_closed();
        if (!watched)
            if (Audio* audio = m_session->audio())
                m_loudness = {audio->music_volume(), audio->effects_volume(), audio->muted()};
        let_go();
        if (closed)
            return false;
        auto const file = std::exchange(m_to_watch, std::nullopt);
        bool const left = std::exchange(m_leaving, false);
        if (file && watch(*file))
            return true;
        // A run ends by itself only when its window closes, or the player leaves its game:
        // a new run starts on the start screen, the game left never lost nor kept.
        if (!watched && !file && !left)
            return false;
        if (left)
            m_from_records = false;
        // Back from watching, or from a file that could not be: a new run.
        begin_run(SystemRandom::true_random_seed(), m_from_records);
        return true;
    }

    void begin_run(std::uint64_t seed, bool records_open) {
        SessionOptions session_options;
        session_options.errors = m_err;
        session_options.sound = true;
        session_options.kept_audio = &m_audio;
        if (m_options.mute)
            session_options.muted = true;
        session_options.volume = m_options.volume;
        session_options.config_folder = storage::config_folder();
        session_options.data_folder = storage::data_folder();
        // Each run keeps its games as replays.
        session_options.seed = seed;
        auto lent = std::make_unique<LentPlatform>(*m_window);
        m_lent = lent.get();
        m_session =
            std::make_unique<Session>(std::move(lent), std::make_unique<SystemRandom>(seed), session_options);
        if (m_writer) {
            m_session->game().on_frame_end = [writer = m_writer](std::span<Event const> events,
                                                                 std::uint64_t elapsed_ms) {
                writer->frame(static_cast<std::uint32_t>(elapsed_ms), events);
            };
        }
        LaunchOptions launch{.menus = true};
        if (!m_writer) {
            launch.watch = [this](std::filesystem::path const& replay) {
                m_to_watch = replay;
                m_from_records = true;
                m_lent->end_session();
            };
            if (host::offers_files())
                launch.offer = [this](std::filesystem::path const& replay) {
                    if (!host::offer_file(replay, replay.filename().string()))
                        report_error("Cannot hand over " + replay.string(), m_err);
                };
        }
        launch.records_open = records_open;
        // A recording holds one run, to its window's close.
        if (!m_writer)
            launch.leave = [this] {
                m_leaving = true;
                m_lent->end_session();
            };
        m_session->begin(launch);
    }

    // Plays the kept game of `file` in the window: the run's games before it unseen, silent
    // and as fast as they go, under a line that the game is being prepared, then the game at
    // its pace with its sounds and a label saying what it is, its last picture for two
    // seconds. Escape or the pad's B leaves. Nothing is written. False when the file cannot
    // be read.
    bool watch(std::filesystem::path const& file) {
        Replay replay;
        try {
            replay = Replay::read(file);
        } catch (FatalError const& error) {
            report_error(error.what(), m_err);
            return false;
        }
        int const start = static_cast<int>(replay.game_start.value_or(0));
        std::uint64_t const seed = replay.seed;
        auto owned = std::make_unique<ReplayPlatform>(std::make_unique<LentPlatform>(*m_window),
                                                      std::move(replay), true);
        m_replay = owned.get();
        m_replay->show_from(start);
        m_replay->leave_on = [](Event const& event) {
            return event.type == EventType::KeyPress && (event.key == SDLK_ESCAPE || event.key == back_key);
        };
        m_replay->linger_ms = 2000;
        SessionOptions options;
        options.errors = m_err;
        options.fps_cap = 0;
        options.sound = true;
        options.kept_audio = &m_audio;
        m_session =
            std::make_unique<Session>(std::move(owned), std::make_unique<SystemRandom>(seed), options);
        m_sound = std::make_unique<WatchedSound>(*m_session, m_loudness);
        m_replay->on_shown = [sound = m_sound.get()] { sound->shown(); };
        m_session->begin({.sound = m_sound.get()});
        m_watch_screen = std::make_unique<WatchScreen>(*m_replay);
        if (m_replay->unseen())
            m_watch_screen->show_preparing(*m_window);
        return true;
    }

    // The ended run or watched game, let go of before the next is made: one game at a time.
    void let_go() {
        m_watch_screen.reset();
        m_sound.reset();
        m_session.reset();
        // The kept audio plays on: its loop goes, as a run's end took it before.
        if (m_audio)
            m_audio->stop_music();
        m_lent = nullptr;
        m_replay = nullptr;
    }

    ProgramOptions const& m_options;
    ReplayWriter* m_writer;
    std::FILE* m_err;
    std::unique_ptr<Platform> const m_window;
    // One device for every run on the window, opened by the first.
    std::optional<Audio> m_audio;
    Loudness m_loudness;
    // The run played or the game watched, on the window; one of its platforms below.
    std::unique_ptr<Session> m_session;
    LentPlatform* m_lent = nullptr;
    ReplayPlatform* m_replay = nullptr;
    // A watched game's sounds; let go of before its session.
    std::unique_ptr<WatchedSound> m_sound;
    // What the window says around a watched game; let go of before its session.
    std::unique_ptr<WatchScreen> m_watch_screen;
    std::optional<std::filesystem::path> m_to_watch;
    // Whether the game to watch was chosen on the records screen, which a new run then opens.
    bool m_from_records = false;
    // The player left the game from the pause.
    bool m_leaving = false;
};

void play(ProgramOptions const& options, std::FILE* err) {
    // Resolved before anything opens, so a missing asset directory is told at once.
    assets::assets_location();
    if (options.mode != ProgramOptions::Mode::Replay) {
        std::uint64_t const seed = SystemRandom::true_random_seed();
        std::unique_ptr<ReplayWriter> writer;
        if (options.mode == ProgramOptions::Mode::Record)
            writer = std::make_unique<ReplayWriter>(options.file, seed);
        PlayerRuns runs(options, seed, writer.get(), err);
        // A page cannot block: there the browser calls the frames, and this does not come back.
        host::run_frames(runs);
        if (writer)
            writer->finish();
        return;
    }
    Replay replay = Replay::read(options.file);
    std::uint64_t const seed = replay.seed;
    std::unique_ptr<Platform> inner;
    if (options.headless)
        inner = std::make_unique<ScriptedPlatform>();
    else
        inner = window_platform();
    auto platform = std::make_unique<ReplayPlatform>(std::move(inner), std::move(replay), !options.headless);
    SessionOptions session_options;
    session_options.errors = err;
    // A replay holds its frames' waits already.
    session_options.fps_cap = 0;
    // A windowed replay sounds like the run; a headless one stays silent and fast.
    session_options.sound = !options.headless;
    if (options.mute)
        session_options.muted = true;
    session_options.volume = options.volume;
    // A replay plays the same whatever lies on disk, and adds no record: no folders.
    Session session(std::move(platform), std::make_unique<SystemRandom>(seed), session_options);
    // A replay holds the clicks the menus made when it was recorded.
    session.launch();
}

// Plays the file headless and silent and tells the last game lost in it on `out`.
void verify_replay(std::filesystem::path const& file, std::FILE* out) {
    std::fputs((score_line(verify_file(file)) + "\n").c_str(), out);
    std::fflush(out);
}

} // namespace

int run_program(std::span<char const* const> arguments, std::FILE* out, std::FILE* err) {
    // Before anything is told: every error line begins with it.
    set_app_name(game_name);
    auto const parsed = parse_options(arguments);
    if (!parsed.options) {
        report_error(parsed.problem + " (see vorlix --help)", err);
        return 2;
    }
    if (parsed.options->mode == ProgramOptions::Mode::Help) {
        std::fputs(std::string(usage()).c_str(), out);
        return 0;
    }
    if (parsed.options->mode == ProgramOptions::Mode::Version) {
        std::fputs((std::string(game_name) + " " VORLIX_VERSION "\n").c_str(), out);
        return 0;
    }
    try {
        if (parsed.options->mode == ProgramOptions::Mode::Verify)
            verify_replay(parsed.options->file, out);
        else
            play(*parsed.options, err);
    } catch (std::exception const& error) {
        // A broken precondition, a failure of the outside world or anything else: the
        // message as it was thrown, in the one form every error takes.
        report_error(error.what(), err);
        return 1;
    }
    return 0;
}

} // namespace vorlix
