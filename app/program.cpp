#include "app/program.h"

#include "app/identity.h"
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

#include <exception>
#include <memory>

#ifndef VORLIX_VERSION
#error "The build gives the project's version in VORLIX_VERSION."
#endif

namespace vorlix {

std::string_view usage() {
    return "Usage: vorlix [--record FILE | --replay FILE [--headless]] [--mute] [--volume N]\n"
           "\n"
           "Vorlix: steer the fire with Up and Down, shoot dragons with Space or the mouse,\n"
           "and stop the coins before they cross the window.\n"
           "\n"
           "Options:\n"
           "  --record FILE   play, and write a replay of the run to FILE\n"
           "  --replay FILE   play FILE back in the window at its recorded pace\n"
           "  --headless      with --replay: play it back at full speed, without a window\n"
           "                  and without sound\n"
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
        if (argument == "--record" || argument == "--replay") {
            if (i + 1 >= arguments.size() || std::string_view(arguments[i + 1]).empty())
                return {std::nullopt, "option " + std::string(argument) + " needs a file name"};
            if (recording || replaying)
                return {std::nullopt, "use one of --record and --replay, once"};
            (argument == "--record" ? recording : replaying) = true;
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
    return {options, {}};
}

namespace {

// The window, its keys and pads read through the game's controls.
std::unique_ptr<SdlPlatform> window_platform() {
    auto platform = std::make_unique<SdlPlatform>();
    platform->set_input_map(default_controls());
    return platform;
}

void play(ProgramOptions const& options, std::FILE* err) {
    // Resolved before anything opens, so a missing asset directory is told at once.
    assets::assets_location();
    std::optional<Replay> replay;
    if (options.mode == ProgramOptions::Mode::Replay)
        replay = Replay::read(options.file);
    std::uint64_t const seed = replay ? replay->seed : SystemRandom::true_random_seed();
    std::unique_ptr<ReplayWriter> writer;
    if (options.mode == ProgramOptions::Mode::Record)
        writer = std::make_unique<ReplayWriter>(options.file, seed);

    std::unique_ptr<Platform> platform;
    if (replay) {
        std::unique_ptr<Platform> inner;
        if (options.headless)
            inner = std::make_unique<ScriptedPlatform>();
        else
            inner = window_platform();
        platform = std::make_unique<ReplayPlatform>(std::move(inner), std::move(*replay), !options.headless);
    } else {
        platform = window_platform();
    }
    SessionOptions session_options;
    session_options.errors = err;
    // A replay holds its frames' waits already.
    if (replay)
        session_options.fps_cap = 0;
    // A windowed replay sounds like the run; a headless one stays silent and fast.
    session_options.sound = !options.headless;
    if (options.mute)
        session_options.muted = true;
    session_options.volume = options.volume;
    // A replay plays the same whatever lies on disk, and adds no record.
    if (!replay) {
        session_options.config_folder = storage::config_folder();
        session_options.data_folder = storage::data_folder();
    }
    Session session(std::move(platform), std::make_unique<SystemRandom>(seed), session_options);
    if (writer) {
        session.game().on_frame_end = [&writer](std::span<Event const> events, std::uint64_t elapsed_ms) {
            writer->frame(static_cast<std::uint32_t>(elapsed_ms), events);
        };
    }
    // A replay holds the clicks the menus made when it was recorded.
    session.launch({.menus = !replay});
    if (writer)
        writer->finish();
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
