/*
 * Drives the program in-process, from parsing its command line to whole recorded runs, and
 * compares exit status, output text and game state. The command line tests call parse_options
 * directly. The others go through run, which hands run_program two captured streams, or through
 * RecordAndReplayTest, which plays a scripted game, writes its events to a replay file and plays
 * that file back. The counters and the game over flag are global and a session resets them as it
 * ends, so a run's state has to be read while its session lives, but its log lines after the
 * session is gone.
 */
#include "app/program.h"

#include "app/session.h"
#include "engine/platform/replay/replay.h"
#include "engine/platform/replay/replay_platform.h"
#include "game/coins.h"
#include "game/fire.h"
#include "game/shopkeeper.h"
#include "support/error_stream.h"
#include "support/gameplay.h"
#include "support/scoped_env.h"
#include "support/temporary_folder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <unistd.h>

namespace vorlix {
namespace {

namespace fs = std::filesystem;

// An empty problem means the line is accepted. With a problem set, mode, file and headless are
// fillers that the test does not compare.
struct ParseCase {
    std::vector<char const*> arguments;
    char const* problem;
    ProgramOptions::Mode mode;
    char const* file;
    bool headless;
};

TEST(ProgramOptionsTest, the_command_line_is_read_or_refused_in_one_line) {
    using Mode = ProgramOptions::Mode;
    // Reading ends at the first --help or --version: "--version --fast" is accepted although
    // --fast is unknown, while "--fast --version" is refused, because --fast comes first. What was
    // read before still stands, so "--record run.replay --help" gives Help and keeps the file
    // name.
    ParseCase const cases[] = {
        {{}, "", Mode::Play, "", false},
        {{"--help"}, "", Mode::Help, "", false},
        {{"--record", "run.replay", "--help"}, "", Mode::Help, "run.replay", false},
        {{"--version"}, "", Mode::Version, "", false},
        {{"--version", "--fast"}, "", Mode::Version, "", false},
        {{"--help", "--version"}, "", Mode::Help, "", false},
        {{"--version", "--help"}, "", Mode::Version, "", false},
        {{"--mute", "--version"}, "", Mode::Version, "", false},
        {{"--fast", "--version"}, "unknown option '--fast'", Mode::Play, "", false},
        {{"-version"}, "unknown option '-version'", Mode::Play, "", false},
        {{"--record", "run.replay"}, "", Mode::Record, "run.replay", false},
        {{"--replay", "run.replay"}, "", Mode::Replay, "run.replay", false},
        {{"--replay", "run.replay", "--headless"}, "", Mode::Replay, "run.replay", true},
        {{"--headless", "--replay", "run.replay"}, "", Mode::Replay, "run.replay", true},
        {{"--fast"}, "unknown option '--fast'", Mode::Play, "", false},
        {{"run.replay"}, "unknown option 'run.replay'", Mode::Play, "", false},
        {{"--record"}, "option --record needs a file name", Mode::Play, "", false},
        {{"--replay", ""}, "option --replay needs a file name", Mode::Play, "", false},
        {{"--headless"}, "--headless only goes with --replay FILE", Mode::Play, "", false},
        {{"--record", "a", "--headless"}, "--headless only goes with --replay FILE", Mode::Play, "", false},
        {{"--record", "a", "--replay", "b"},
         "use one of --record, --replay and --verify, once",
         Mode::Play,
         "",
         false},
        {{"--replay", "a", "--replay", "b"},
         "use one of --record, --replay and --verify, once",
         Mode::Play,
         "",
         false},
        {{"--verify", "run.replay"}, "", Mode::Verify, "run.replay", false},
        {{"--verify"}, "option --verify needs a file name", Mode::Play, "", false},
        {{"--verify", "a", "--record", "b"},
         "use one of --record, --replay and --verify, once",
         Mode::Play,
         "",
         false},
        {{"--verify", "a", "--headless"}, "--headless only goes with --replay FILE", Mode::Play, "", false},
    };
    for (auto const& test : cases) {
        std::string joined;
        for (auto const* argument : test.arguments)
            joined += std::string(argument) + " ";
        SCOPED_TRACE(joined);
        auto const parsed = parse_options(test.arguments);
        EXPECT_EQ(parsed.problem, test.problem);
        // A refused line yields no options at all, so there is nothing further to compare and
        // parsed.options must not be dereferenced.
        if (*test.problem != '\0') {
            EXPECT_FALSE(parsed.options);
            continue;
        }
        ASSERT_TRUE(parsed.options);
        EXPECT_EQ(parsed.options->mode, test.mode);
        EXPECT_EQ(parsed.options->file.string(), test.file);
        EXPECT_EQ(parsed.options->headless, test.headless);
    }
}

// An unset volume means that the option was not given, which is different from a volume of 0.
struct SoundCase {
    std::vector<char const*> arguments;
    char const* problem;
    bool mute;
    std::optional<int> volume;
};

TEST(ProgramOptionsTest, the_sound_options_go_with_any_mode_and_refuse_a_bad_volume) {
    // Both ends of the range, 0 and 100, are accepted and their neighbours -1 and 101 refused.
    // "5x" is refused too, so a leading number is not enough. A missing value and an empty one
    // give different messages: just the empty one is quoted back, as ''.
    SoundCase const cases[] = {
        {{}, "", false, std::nullopt},
        {{"--mute"}, "", true, std::nullopt},
        {{"--volume", "0"}, "", false, 0},
        {{"--volume", "100", "--mute"}, "", true, 100},
        {{"--replay", "a", "--volume", "35"}, "", false, 35},
        {{"--volume"}, "option --volume needs a number from 0 to 100", false, std::nullopt},
        {{"--volume", "101"}, "option --volume needs a number from 0 to 100, not '101'", false, std::nullopt},
        {{"--volume", "-1"}, "option --volume needs a number from 0 to 100, not '-1'", false, std::nullopt},
        {{"--volume", "5x"}, "option --volume needs a number from 0 to 100, not '5x'", false, std::nullopt},
        {{"--volume", ""}, "option --volume needs a number from 0 to 100, not ''", false, std::nullopt},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(::testing::PrintToString(test.arguments));
        auto const parsed = parse_options(test.arguments);
        EXPECT_EQ(parsed.problem, test.problem);
        // The refused rows end here, since their mute and volume are fillers.
        if (*test.problem != '\0')
            continue;
        ASSERT_TRUE(parsed.options);
        EXPECT_EQ(parsed.options->mute, test.mute);
        EXPECT_EQ(parsed.options->volume, test.volume);
    }
}

// What a caller in a shell would see of one run: the exit status and the full text of both
// streams.
struct RunResult {
    int status;
    std::string out;
    std::string err;
};

// Runs the program inside the test process and reads both streams once it has returned. The
// arguments are bare pointers, so the strings behind them have to outlive the call.
RunResult run(std::vector<char const*> const& arguments) {
    testing::ErrorStream out;
    testing::ErrorStream err;
    int const status = run_program(arguments, out.file(), err.file());
    return {status, out.text(), err.text()};
}

TEST(ProgramTest, help_and_bad_command_lines_answer_without_starting_the_game) {
    auto const help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, usage());
    EXPECT_EQ(help.err, "");
    // The line break and two spaces in front, and the space behind, match --version where it heads
    // its own line in the usage text, not where another line mentions it.
    EXPECT_NE(help.out.find("\n  --version "), std::string::npos) << help.out;

    // The version is the project's, from CMakeLists.txt.
    auto const version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("vorlix ") + VORLIX_PROJECT_VERSION + "\n");
    EXPECT_EQ(version.err, "");

    // A bad command line gives status 2, while failures met later in a run give 1, so a script can
    // tell them apart. Standard output stays empty, so a pipe receives no part of the message.
    auto const unknown = run({"--fast"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err, "vorlix: unknown option '--fast' (see vorlix --help)\n");
}

// A file under the temporary directory holding `text`, removed at the end.
class TemporaryFile {
public:
    // The process id in the name keeps test processes that run at the same time from sharing a
    // file. Within one process, two live objects with the same name would share a path, and the
    // first to go would remove the file for both.
    TemporaryFile(std::string const& name, std::string_view text)
        : m_path((fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()))).string()) {
        // Mode "w" empties a file left behind under the same name, so the content is exactly the
        // given text.
        std::FILE* file = std::fopen(m_path.c_str(), "w");
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    ~TemporaryFile() { std::remove(m_path.c_str()); }
    // A copy would hold the same path, and its destructor would remove the file while the original
    // still needs it.
    TemporaryFile(TemporaryFile const&) = delete;
    TemporaryFile& operator=(TemporaryFile const&) = delete;

    // A reference to the member, so a c_str() taken from it stays valid as long as this object
    // lives, and callers pass it on to run that way.
    std::string const& path() const { return m_path; }

private:
    std::string m_path;
};

// What surrounds a failing run.
enum class Around { Nothing, NoDisplay, BadFpsCap, AnotherGame };

// The arguments are strings and not bare pointers because some hold paths that are put together at
// run time.
struct FailureCase {
    char const* name;
    Around around;
    std::vector<std::string> arguments;
    int status;
    std::string err;

    friend void PrintTo(FailureCase const& test, std::ostream* out) { *out << test.name; }
};

// Every way the program can fail is told in one line on its error stream, the program's
// name first and the message itself intact, whichever part of the program found it.
TEST(ProgramTest, every_failure_is_one_line_that_starts_with_the_programs_name) {
    // This asset root is left without pictures, so a run that gets as far as loading them fails
    // there.
    testing::TemporaryAssetRoot no_pictures;
    TemporaryFile const cut("vorlix-cut", "vorlix-replay 1\nseed 5\nf 16\n");
    // A whole replay with zero frames. It passes the reader, so the failure under test has to come
    // from a later stage.
    TemporaryFile const empty_run("vorlix-empty", "vorlix-replay 1\nseed 5\nend 0\n");
    // The message names the first picture that fails to load, so the expected text relies on
    // pictures being loaded in the order of this list.
    GamePicture const first = game_pictures().front();
    std::string const missing_picture = "vorlix: Cannot load picture " +
                                        no_pictures.file(first.folder, first.name).string() +
                                        ": No such file or directory\n";

    // The expected text is the complete error stream, so a case also fixes which check comes
    // first. With no display the missing picture is not mentioned, and with another game alive the
    // same empty replay reports that game and not the picture.
    FailureCase const cases[] = {
        {"unknown option",
         Around::Nothing,
         {"--fast"},
         2,
         "vorlix: unknown option '--fast' (see vorlix --help)\n"},
        {"headless without a replay",
         Around::Nothing,
         {"--headless"},
         2,
         "vorlix: --headless only goes with --replay FILE (see vorlix --help)\n"},
        {"missing replay",
         Around::Nothing,
         {"--replay", "/nonexistent/run.replay", "--headless"},
         1,
         "vorlix: Cannot replay /nonexistent/run.replay: No such file or directory\n"},
        {"cut replay",
         Around::Nothing,
         {"--replay", cut.path(), "--headless"},
         1,
         "vorlix: Cannot replay " + cut.path() + ": the file is cut short at line 4 (no end line)\n"},
        {"record into a missing directory",
         Around::Nothing,
         {"--record", "/nonexistent/run.replay"},
         1,
         "vorlix: Cannot record to /nonexistent/run.replay: No such file or directory\n"},
        {"missing picture",
         Around::Nothing,
         {"--replay", empty_run.path(), "--headless"},
         1,
         missing_picture},
        {"no display",
         Around::NoDisplay,
         {},
         1,
         "vorlix: No display found (neither DISPLAY nor WAYLAND_DISPLAY leads to one). Run the game on a "
         "desktop, or under a virtual display: xvfb-run -a vorlix\n"},
        // The frame cap is only told about; the run goes on until the missing picture.
        {"bad frame cap",
         Around::BadFpsCap,
         {},
         1,
         "vorlix: ignoring VORLIX_FPS_CAP=\"fast\": expected a whole number of frames per second from 0 to "
         "1000; running without a frame cap.\n" +
             missing_picture},
        {"broken precondition",
         Around::AnotherGame,
         {"--replay", empty_run.path(), "--headless"},
         1,
         "vorlix: There is only one game object at a time.\n"},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        // The guards are made before any of the variables is changed below, and they live until
        // the end of the iteration, so one case's environment does not become the next one's.
        testing::ScopedEnv const driver("SDL_VIDEODRIVER");
        testing::ScopedEnv const x11("DISPLAY");
        testing::ScopedEnv const wayland("WAYLAND_DISPLAY");
        testing::ScopedEnv const runtime("XDG_RUNTIME_DIR");
        testing::ScopedEnv const cap("VORLIX_FPS_CAP");
        // A cap set in the shell that runs the tests could add a line of its own to the error
        // stream and break the exact comparison.
        unsetenv("VORLIX_FPS_CAP");
        // Declared outside the switch so that it is still alive during run, and inside the loop so
        // that it is gone before the next case.
        std::optional<Game> another;
        switch (test.around) {
        case Around::Nothing:
            break;
        case Around::NoDisplay:
            // Clearing DISPLAY and WAYLAND_DISPLAY is not enough. SDL_VIDEODRIVER could still name
            // a driver that needs no display, and a Wayland client without WAYLAND_DISPLAY tries
            // the default socket in XDG_RUNTIME_DIR.
            for (char const* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
                unsetenv(name);
            break;
        case Around::BadFpsCap:
            // A window nobody sees, asked for by name.
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("VORLIX_FPS_CAP", "fast", 1);
            break;
        case Around::AnotherGame:
            // Takes the place of the one game object allowed, so the program's own attempt to make
            // one breaks the rule.
            another.emplace(std::make_unique<ScriptedPlatform>(), std::make_unique<ScriptedRandom>());
            break;
        }
        // These pointers lead into test.arguments, which outlives the call to run.
        std::vector<char const*> arguments;
        for (auto const& argument : test.arguments)
            arguments.push_back(argument.c_str());

        auto const result = run(arguments);

        EXPECT_EQ(result.status, test.status);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, test.err);
    }
}

// The end of a run as the tests compare it.
struct EndState {
    // Filled from the log capture once the session is destroyed, because the lines of its shutdown
    // belong to the comparison too.
    std::vector<std::string> lines;
    int score = 0;
    int enemy = 0;
    int life = 0;
    bool game_over = false;

    // Compares each field, the log lines included, so a replay that reaches the same score by
    // another course of events still fails.
    bool operator==(EndState const&) const = default;
};

// The counters and flag as they are now; the lines are added once the run is over.
EndState end_state() {
    // Reads the global counters, so it has to be called before the session that changed them goes
    // out of scope.
    return {{}, score, enemy, life, game_over};
}

// A player who reacts to the screen: starts the game, keeps the fire in the lane of the
// leftmost coin with Space held, and clicks the shopkeeper in its window.
class ReactivePlayer {
public:
    explicit ReactivePlayer(ScriptedPlatform& platform) : m_platform(platform) {}

    // Cleared when the run is meant to be lost: the player still follows the coins but lets go of
    // Space.
    bool shoot = true;

    // Called once per frame, after rendering. The events of the current frame have been dealt with
    // by then, so input is queued for the next one. Without a fire entity the game has not begun,
    // and the start button is pressed once; m_pressed_start prevents a second press while the
    // first takes effect.
    void play(int frame) {
        auto& world = *game().world;
        int const next = frame + 1;
        auto fire = world.get_single_entity<FireEntity>();
        if (!fire) {
            if (!m_pressed_start) {
                press(next, 640, 360);
                m_pressed_start = true;
            }
            return;
        }
        hold(next, SDLK_SPACE, shoot, m_space);
        // Starting from the fire's own height means that with no coin in the world neither arrow
        // key is wanted, and one still held is released.
        double target = fire->position().y;
        // Larger than any position a coin will have, so the first coin found replaces it.
        double leftmost = 1e9;
        for (auto const& entity : world.get_entities()) {
            if (auto const* coin = dynamic_cast<ClassicCoinEntity*>(entity.ptr());
                coin && entity->position().x < leftmost) {
                leftmost = entity->position().x;
                target = entity->position().y + coin->size / 2.0 - 51;
            }
        }
        // The 8 units on either side are a dead band: they keep the player from switching
        // direction every frame, and Down and Up cannot both be wanted. A coin at y 300 with size
        // 100 gives the target 300 + 50 - 51 = 299. Down is then held while the fire is above 291,
        // Up while it is below 307, and between the two both are released.
        hold(next, SDLK_DOWN, fire->position().y < target - 8, m_down);
        hold(next, SDLK_UP, fire->position().y > target + 8, m_up);
        // The shopkeeper is clicked once, and just while its click_timer is set. The position is
        // read from the sprite at that moment, 64 pixels in from its corner.
        if (auto keeper = world.get_single_entity<ZubrikBoss>();
            keeper && keeper->click_timer && !m_clicked_keeper) {
            press(next, keeper->sprite->rect.x + 64, keeper->sprite->rect.y + 64);
            m_clicked_keeper = true;
        }
    }

private:
    // The release follows two frames later, so a press in frame 10 is let go in frame 12 and the
    // button is seen held in between. A press and release within one frame is a separate matter,
    // tested further down.
    void press(int frame, int x, int y) {
        m_platform.queue_event(frame, Event::mouse_press(MouseButton::Left, x, y));
        m_platform.queue_event(frame + 2, Event::mouse_release(MouseButton::Left, x, y));
    }
    // Queues an event only when the wanted state differs from the held one. The flag is passed by
    // reference and updated here, so a key held for a hundred frames makes one press in the
    // recording and not a hundred.
    void hold(int frame, Key key, bool wanted, bool& held) {
        if (wanted == held)
            return;
        m_platform.queue_event(frame, wanted ? Event::key_press(key) : Event::key_release(key));
        held = wanted;
    }

    // Not owned: the platform belongs to the session, which has to outlive the player.
    ScriptedPlatform& m_platform;
    bool m_pressed_start = false;
    // These three flags follow what has been queued, not what the platform reports, so they run a
    // frame ahead of the game.
    bool m_space = false;
    bool m_down = false;
    bool m_up = false;
    bool m_clicked_keeper = false;
};

enum class Screen { Start, Game, Paused, ShopOpen, GameOver };

struct ScreenCase {
    Screen screen;
    char const* name;

    // GoogleTest finds this by argument lookup and prints the case by name instead of as raw
    // bytes.
    friend void PrintTo(ScreenCase const& test, std::ostream* out) { *out << test.name; }
};

// A run is recorded headless with a player until it reaches the screen, then closed;
// the program replays the file headless and must give the same lines and end state.
class RecordAndReplayTest : public ::testing::TestWithParam<ScreenCase> {
protected:
    // Too large for 32 bits (the limit is 4,294,967,295), so a seed cut short on its way into the
    // file or back would show.
    static constexpr std::uint64_t seed = 9'876'543'210;

    RecordAndReplayTest() { testing::write_game_pictures(m_assets); }
    ~RecordAndReplayTest() override {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        fs::remove(m_path, ignored);
    }

    EndState record(Screen screen) {
        // Declared outside the block below so that it still listens while the session shuts down.
        LogCapture log;
        EndState state;
        {
            auto owned = std::make_unique<ScriptedPlatform>();
            // Taken before the pointer is moved into the session. The move changes the owner and
            // not the address, so the reference stays good until the session ends.
            ScriptedPlatform& platform = *owned;
            Session session(std::move(owned), std::make_unique<SystemRandom>(seed),
                            SessionOptions{.fps_cap = 0});
            Game& game = session.game();
            ReplayWriter writer(m_path, seed);
            // The writer gets the events and length of each frame as the game saw them, not as the
            // player queued them, so the file holds what a replay has to feed back.
            game.on_frame_end = [&](std::span<Event const> events, std::uint64_t ms) {
                writer.frame(static_cast<std::uint32_t>(ms), events);
            };
            ReactivePlayer player(platform);
            // The frame in which the screen was reached, or -1 until then.
            int reached = -1;
            game.on_start([&] {
                game.ticking->add_tick_function(
                    [&] {
                        // Counted from 0, so this is the frame now running. The length set for the
                        // next one goes from 12 to 20 ms and starts over: frame 8 gives 12 + 8 =
                        // 20, frame 9 gives 12 again.
                        int const frame = platform.frames_started() - 1;
                        // Frames of varied length, as a real run has.
                        platform.set_frame_ms(frame + 1, static_cast<std::uint32_t>(12 + frame % 9));
                        // Once the screen is reached the player adds no more input, and the run
                        // just goes on to its close.
                        if (reached != -1)
                            return;
                        if (reached_screen(screen, frame)) {
                            reached = frame;
                            platform.close_after(frame + 1);
                            return;
                        }
                        // A player who shoots could hold out for long, so the fire is held back
                        // when the run has to be lost.
                        player.shoot = screen != Screen::GameOver;
                        player.play(frame);
                    },
                    TickOrder::POST_RENDER);
            });
            // An upper bound set before the launch. If the screen is not reached, the run still
            // ends and the check on reached fails, instead of the test hanging.
            platform.close_after(20000);
            session.launch();
            // The file must be completed before anyone reads it, since a replay without its end
            // line is refused as cut short.
            writer.finish();
            EXPECT_NE(reached, -1) << "the run never reached the screen";
            // Read before the session ends: it puts the shared state back as it goes.
            state = end_state();
        }
        // The session is gone by now, so the lines include those of its shutdown.
        state.lines = log.lines;
        return state;
    }

    // The program plays the file headless; its lines must be those of the recording. The
    // state it ends in goes with its session, so the file is played once more the way the
    // program plays it (the replay platform, the recorded seed, no frame cap) on a session
    // kept here.
    EndState replay() {
        std::string const path = m_path.string();
        std::vector<std::string> program_lines;
        {
            // A replay plays the same whatever lies on disk: neither file is read (the
            // broken settings would be told and set aside), and no record is added.
            testing::TemporaryFolder home;
            // Both variables lead to the throwaway folder, so the program would find the two files
            // planted there if it looked, and the player's own files stay out of the test.
            testing::ScopedEnv const config("XDG_CONFIG_HOME", home.path().string());
            testing::ScopedEnv const data("XDG_DATA_HOME", home.path().string());
            fs::create_directory(home / "vorlix");
            testing::write_text(home / "vorlix" / "settings.ini", "not [ settings");
            testing::write_text(home / "vorlix" / "best_scores.txt",
                                "vorlix best scores 1\n1 1 2026-01-01\n");
            // This capture ends with the block, before the second one begins, so the lines of the
            // two runs do not mix.
            LogCapture log;
            testing::ErrorStream out;
            testing::ErrorStream err;
            int const status = run_program(std::vector<char const*>{"--replay", path.c_str(), "--headless"},
                                           out.file(), err.file());
            EXPECT_EQ(status, 0);
            EXPECT_EQ(err.text(), "");
            // The exact list of names shows that nothing was added or renamed: no settings file
            // set aside, no new data file.
            EXPECT_EQ(home.names_in(home / "vorlix"),
                      (std::vector<std::string>{"best_scores.txt", "settings.ini"}));
            EXPECT_EQ(testing::read_text(home / "vorlix" / "best_scores.txt"),
                      "vorlix best scores 1\n1 1 2026-01-01\n");
            program_lines = log.lines;
        }
        LogCapture log;
        EndState state;
        {
            Replay file = Replay::read(m_path);
            // Copied out first, because the file is moved into the platform in the same call that
            // needs the seed, and the order in which arguments are evaluated is not fixed.
            std::uint64_t const file_seed = file.seed;
            Session session(std::make_unique<ReplayPlatform>(std::make_unique<ScriptedPlatform>(),
                                                             std::move(file), false),
                            std::make_unique<SystemRandom>(file_seed), SessionOptions{.fps_cap = 0});
            session.launch();
            state = end_state();
        }
        state.lines = log.lines;
        // Ties the two runs together: as the program logged the same lines as this session, the
        // state read here can stand for the program's run as well.
        EXPECT_EQ(program_lines, state.lines);
        return state;
    }

private:
    // Asked once per frame until it answers true. It is not a pure question: for the paused screen
    // it also queues the Escape key.
    bool reached_screen(Screen screen, int frame) {
        auto& world = *game().world;
        switch (screen) {
        case Screen::Start:
            return frame == 30;
        case Screen::Game:
            return world.get_single_entity<FireEntity>() && frame >= 400;
        case Screen::Paused:
            if (frame == 200) {
                // The cast holds because record gives its session a ScriptedPlatform. Escape goes
                // down in frame 201 and up in 203, and frame 260 then checks that time stands
                // still. If it does not, no later frame matches and the run goes on to its upper
                // bound.
                auto& platform = static_cast<ScriptedPlatform&>(game().platform());
                platform.queue_event(201, Event::key_press(SDLK_ESCAPE));
                platform.queue_event(203, Event::key_release(SDLK_ESCAPE));
            }
            return frame == 260 && game().time_factor == 0;
        case Screen::ShopOpen:
            return world.get_single_entity<PowerupMenu>() != nullptr;
        case Screen::GameOver:
            return game_over && frame > 0;
        }
        return false;
    }

    testing::TemporaryAssetRoot m_assets;

protected:
    // Shared by recording and replaying within a test. The process id keeps tests run in parallel
    // processes from overwriting each other's file.
    fs::path m_path = fs::temp_directory_path() / ("vorlix-run-" + std::to_string(::getpid()) + ".replay");
};

TEST_P(RecordAndReplayTest, a_run_closed_on_any_screen_replays_to_the_same_lines_and_state) {
    EndState const recorded = record(GetParam().screen);
    Replay const file = Replay::read(m_path);
    EXPECT_EQ(file.seed, seed);
    // The shortest run is closed just after frame 30, so a file with fewer frames has lost some.
    EXPECT_GT(file.frames.size(), 30u);
    EndState const replayed = replay();
    // The line counts are compared on their own first, because the full comparison below is a
    // plain true or false and would not tell how far apart the two are.
    EXPECT_EQ(replayed.lines.size(), recorded.lines.size());
    EXPECT_TRUE(replayed == recorded) << "score " << replayed.score << " / " << recorded.score;
    // Every run closes with the stop lines.
    ASSERT_FALSE(recorded.lines.empty());
    // This line comes from the session's shutdown, so it also proves that the capture outlasted
    // the session.
    EXPECT_EQ(recorded.lines.back(), "Destroying <System CollisionSystem>");
}

// The last argument turns each case's name into the suffix of its test name, which may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Screens, RecordAndReplayTest,
                         ::testing::Values(ScreenCase{Screen::Start, "start"},
                                           ScreenCase{Screen::Game, "game"},
                                           ScreenCase{Screen::Paused, "paused"},
                                           ScreenCase{Screen::ShopOpen, "shop_open"},
                                           ScreenCase{Screen::GameOver, "game_over"}),
                         [](auto const& info) { return std::string(info.param.name); });

// A click as xdotool or a touchpad makes it, pressed and released within one frame, on
// JOUER. Recorded from version 2 on, it counts as held for its frame and starts the game;
// a version 1 file was recorded when it did not, and must play as it did then.
TEST(ProgramTest, a_tap_in_a_replay_counts_as_its_version_says) {
    testing::TemporaryAssetRoot assets;
    testing::write_game_pictures(assets);
    struct Case {
        int version;
        bool starts;
    };
    for (Case const test : {Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(test.version);
        // Four frames of 16 ms, matching the "end 4". The second one moves the pointer to 640, 360
        // and presses and releases the button there. The two files differ in nothing but the
        // version number, so a different outcome can come only from that.
        TemporaryFile const file("vorlix-tap", "vorlix-replay " + std::to_string(test.version) +
                                                   "\nseed 5\nf 16\nf 16 mm 640 360 md 1 640 360 mu 1 640 "
                                                   "360\nf 16\nf 16\nend 4\n");
        LogCapture log;
        auto const result = run({"--replay", file.path().c_str(), "--headless"});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        // The game's start lists the first wave.
        bool const started = std::any_of(log.lines.begin(), log.lines.end(), [](std::string const& line) {
            return line.starts_with("spawnpoint : ");
        });
        EXPECT_EQ(started, test.starts);
    }
}

// --verify plays a file headless and tells the last game lost in it on standard output,
// and only that: the game's own lines are held back. Anything but a whole replay is one
// line on standard error and status 1.
class VerifyTest : public RecordAndReplayTest {};

// The fixture is parameterised but these tests are not, so they pass the screen to record
// themselves and must not call GetParam.
TEST_F(VerifyTest, a_whole_file_tells_its_last_game_and_any_other_one_line_why_not) {
    EndState const lost = record(Screen::GameOver);
    ASSERT_TRUE(lost.game_over);
    std::string const good = testing::read_text(m_path);
    std::string const path = m_path.string();
    // Each variant overwrites the recorded file, so all messages name the same path. The original
    // text is kept in good, from which the variants are cut.
    auto const verify = [&](std::string const& text) {
        testing::write_text(m_path, text);
        return run({"--verify", path.c_str()});
    };

    auto const whole = verify(good);
    EXPECT_EQ(whole.status, 0);
    // The score is taken from the recording, while the wave is fixed: the player who does not
    // shoot loses in the first one.
    EXPECT_EQ(whole.out, "score " + std::to_string(lost.score) + " wave 1\n");
    EXPECT_EQ(whole.err, "");

    // A file that keeps a game ends in the frame that game was lost in; one frame more and
    // it is no kept game, though it still verifies as a whole run.
    std::size_t const end_line = good.rfind("end ");
    // The end line carries the number of frames, so a variant with one more frame has to raise it
    // as well: a file closing with "end 900" becomes one with "f 16" and "end 901".
    int const frames = std::stoi(good.substr(end_line + 4));
    std::string const one_more = good.substr(0, end_line) + "f 16\n";
    auto const as_run = verify(one_more + "end " + std::to_string(frames + 1) + "\n");
    EXPECT_EQ(as_run.status, 0);
    EXPECT_EQ(as_run.out, whole.out);
    EXPECT_EQ(verify(good.substr(0, end_line) + "game 0\n" + good.substr(end_line)).out, whole.out);
    auto const keeps_first = verify(one_more + "game 0\nend " + std::to_string(frames + 1) + "\n");
    EXPECT_EQ(keeps_first.status, 1);
    EXPECT_EQ(keeps_first.out, "");
    EXPECT_EQ(keeps_first.err, "vorlix: Cannot verify " + path +
                                   ": the game it keeps, from frame 0, is not lost at its end\n");

    struct Case {
        char const* name;
        std::string text;
        std::string err;
    };
    // The search finds the line break before the last frame line, and adding 1 moves to the "f"
    // itself.
    std::size_t const last_frame = good.rfind("\nf ") + 1;
    // The expected line numbers are counted from the recording, whose length is not known
    // beforehand. The text has one line break per line, so their total is the number of the end
    // line that "cut" takes away. For "corrupt", the breaks before the last frame plus 1 give that
    // frame's own line, now holding a key press without a key.
    Case const cases[] = {
        {"cut", good.substr(0, end_line),
         "the file is cut short at line " + std::to_string(std::count(good.begin(), good.end(), '\n')) +
             " (no end line)"},
        {"corrupt", good.substr(0, last_frame) + "f 16 kd\n" + good.substr(good.find('\n', last_frame) + 1),
         "the file line " +
             std::to_string(std::count(good.begin(), good.begin() + static_cast<long>(last_frame), '\n') +
                            1) +
             " ends too early"},
        {"foreign", "\x89PNG\r\n\x1a\n", "the file is not a Vorlix replay"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const result = verify(c.text);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "vorlix: Cannot replay " + path + ": " + c.err + "\n");
    }
    fs::remove(m_path);
    auto const missing = run({"--verify", path.c_str()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "vorlix: Cannot replay " + path + ": No such file or directory\n");
}

// A game still being played at the close is no failure: the file is whole, so the status is 0 and
// the answer goes to standard output.
TEST_F(VerifyTest, a_run_without_a_lost_game_says_so) {
    record(Screen::Game);
    std::string const path = m_path.string();
    auto const result = run({"--verify", path.c_str()});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "no game lost\n");
    EXPECT_EQ(result.err, "");
}

} // namespace
} // namespace vorlix
