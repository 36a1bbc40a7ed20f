#include "app/program.h"

#include "app/identity.h"
#include "app/lent_platform.h"
#include "app/session.h"
#include "engine/assets.h"
#include "engine/core/app_name.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/whole_number.h"
#include "engine/platform/replay/replay.h"
#include "engine/platform/replay/replay_platform.h"
#include "engine/platform/scripted/scripted_platform.h"
#include "engine/platform/sdl/sdl_platform.h"
#include "engine/storage/places.h"
#include "game/controls.h"
#include "game/listener.h"

#include <exception>
#include <memory>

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

// Plays the kept game of `file` in the window: the run's games before it unseen and
// silent, then the game at its pace with its sounds, its last picture for two seconds.
// Escape or the pad's B leaves. Nothing is written. Whether the window was closed.
bool watch_game(Platform& window, std::filesystem::path const& file, Loudness loudness, std::FILE* err) {
    Replay replay;
    try {
        replay = Replay::read(file);
    } catch (FatalError const& error) {
        report_error(error.what(), err);
        return false;
    }
    int const start = static_cast<int>(replay.game_start.value_or(0));
    std::uint64_t const seed = replay.seed;
    auto owned =
        std::make_unique<ReplayPlatform>(std::make_unique<LentPlatform>(window), std::move(replay), true);
    ReplayPlatform& platform = *owned;
    platform.show_from(start);
    platform.leave_on = [](Event const& event) {
        return event.type == EventType::KeyPress && (event.key == SDLK_ESCAPE || event.key == back_key);
    };
    platform.linger_ms = 2000;
    SessionOptions options;
    options.errors = err;
    options.fps_cap = 0;
    options.sound = true;
    Session session(std::move(owned), std::make_unique<SystemRandom>(seed), options);
    WatchedSound sound(session, loudness);
    platform.on_shown = [&sound] { sound.shown(); };
    session.launch({.sound = &sound});
    return platform.window_closed();
}

// Runs for the player, one after another on the same window, until it is closed: a run
// played (written to `writer` when recording), and from its records screen a game
// watched, after which a new run comes back to the records screen.
void play_for_the_player(ProgramOptions const& options, std::uint64_t seed, ReplayWriter* writer,
                         std::FILE* err) {
    std::unique_ptr<Platform> const window = window_platform();
    Loudness loudness;
    bool back_from_watching = false;
    for (;;) {
        SessionOptions session_options;
        session_options.errors = err;
        session_options.sound = true;
        if (options.mute)
            session_options.muted = true;
        session_options.volume = options.volume;
        session_options.config_folder = storage::config_folder();
        session_options.data_folder = storage::data_folder();
        // Each run keeps its games as replays.
        session_options.seed = seed;
        auto lent = std::make_unique<LentPlatform>(*window);
        LentPlatform& platform = *lent;
        std::optional<std::filesystem::path> to_watch;
        bool closed = false;
        {
            Session session(std::move(lent), std::make_unique<SystemRandom>(seed), session_options);
            if (writer) {
                session.game().on_frame_end = [writer](std::span<Event const> events,
                                                       std::uint64_t elapsed_ms) {
                    writer->frame(static_cast<std::uint32_t>(elapsed_ms), events);
                };
            }
            LaunchOptions launch{.menus = true};
            // A recording holds one run: it offers no game to watch.
            if (!writer)
                launch.watch = [&](std::filesystem::path const& replay) {
                    to_watch = replay;
                    platform.end_session();
                };
            launch.records_open = back_from_watching;
            session.launch(launch);
            if (Audio* audio = session.audio())
                loudness = {audio->music_volume(), audio->effects_volume(), audio->muted()};
            closed = platform.window_closed();
        }
        if (!to_watch || closed)
            return;
        if (watch_game(*window, *to_watch, loudness, err))
            return;
        back_from_watching = true;
        seed = SystemRandom::true_random_seed();
    }
}

void play(ProgramOptions const& options, std::FILE* err) {
    // Resolved before anything opens, so a missing asset directory is told at once.
    assets::assets_location();
    if (options.mode != ProgramOptions::Mode::Replay) {
        std::uint64_t const seed = SystemRandom::true_random_seed();
        std::unique_ptr<ReplayWriter> writer;
        if (options.mode == ProgramOptions::Mode::Record)
            writer = std::make_unique<ReplayWriter>(options.file, seed);
        play_for_the_player(options, seed, writer.get(), err);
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

// The last game lost in a run, as the rules tell it.
class LastGameLost final : public GameListener {
public:
    std::optional<GameResult> result;
    // Lost in the frame being played.
    bool fresh = false;
    void game_lost(GameResult const& lost) override {
        result = lost;
        fresh = true;
    }
};

// Plays the file headless and silent, its game's own lines held back, and tells the last
// game lost in it on `out`.
void verify_replay(std::filesystem::path const& file, std::FILE* out, std::FILE* err) {
    assets::assets_location();
    Replay replay = Replay::read(file);
    std::optional<std::uint32_t> const game_start = replay.game_start;
    std::size_t const frames = replay.frames.size();
    std::uint64_t const seed = replay.seed;
    auto platform =
        std::make_unique<ReplayPlatform>(std::make_unique<ScriptedPlatform>(), std::move(replay), false);
    ReplayPlatform& played = *platform;
    LastGameLost last;
    std::optional<int> lost_at;
    {
        LogCapture quiet;
        SessionOptions options{.fps_cap = 0, .errors = err};
        Session session(std::move(platform), std::make_unique<SystemRandom>(seed), options);
        ListeningScope const listening(last);
        session.game().on_frame_end = [&](std::span<Event const>, std::uint64_t) {
            if (last.fresh)
                lost_at = played.frames_played() - 1;
            last.fresh = false;
        };
        session.launch({.feedback = false});
    }
    // A file that keeps a game ends in the frame that game was lost in.
    if (game_start && (!last.result || lost_at != static_cast<int>(frames) - 1))
        throw FatalError("Cannot verify " + file.string() + ": the game it keeps, from frame " +
                         std::to_string(*game_start) + ", is not lost at its end");
    std::string const line = last.result ? "score " + std::to_string(last.result->score) + " wave " +
                                               std::to_string(last.result->wave) + "\n"
                                         : "no game lost\n";
    std::fputs(line.c_str(), out);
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
            verify_replay(parsed.options->file, out, err);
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
