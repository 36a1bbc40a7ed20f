/*
 * Runs whole sessions on scripted, replayed and SDL platforms, and checks what a run takes from
 * its options, the environment and its files, and what it leaves behind. A typical test queues
 * events by frame number, hands the platform to a session, registers on_start hooks and calls
 * launch, which plays until the close. Work during play sits in tick functions at POST_RENDER,
 * whose entries are held in RefPtr variables. The fixtures keep asset roots, folders and
 * environment settings as members, so these outlive the sessions their play methods build. Score,
 * game_over and Entity::next_id are globals shared by successive runs.
 */
#include "app/session.h"

#include "engine/core/log.h"
#include "engine/platform/replay/replay.h"
#include "engine/platform/replay/replay_platform.h"
#include "engine/platform/scripted/scripted_platform.h"
#include "engine/platform/sdl/letterbox.h"
#include "engine/platform/sdl/sdl_platform.h"
#include "engine/systems/ticking.h"
#include "engine/systems/world.h"
#include "game/coins.h"
#include "game/counters.h"
#include "game/fire.h"
#include "game/vorlix.h"
#include "support/asset_root.h"
#include "support/disk_audio.h"
#include "support/error_stream.h"
#include "support/gameplay.h"
#include "support/scoped_env.h"
#include "support/temporary_folder.h"

#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <tuple>

namespace vorlix {
namespace {

std::unique_ptr<ScriptedPlatform> scripted() {
    return std::make_unique<ScriptedPlatform>();
}

// Counts frames from 0: with one frame started it gives 0. The cast is unchecked, so the game must
// run on a ScriptedPlatform, not on the SDL or replay one.
int frame_of(Game& game) {
    return static_cast<ScriptedPlatform&>(game.platform()).frames_started() - 1;
}

// Builds one session per row and reads the cap it gave its game, without launching it.
TEST(SessionTest, the_frame_cap_comes_from_the_environment_unless_the_owner_gives_one) {
    struct Case {
        char const* value; // nullptr: unset
        std::optional<int> given;
        int expected;
        // Whether the run must complain about the variable; a row with a given cap stays quiet
        // even over "fast".
        bool reported;
    };
    Case const cases[] = {
        {nullptr, std::nullopt, 0, false},
        {"45", std::nullopt, 45, false},
        {"fast", std::nullopt, 0, true},
        {"-1", std::nullopt, 0, true},
        // A replay gives 0: the variable is not even read.
        {"45", 0, 0, false},
        {"fast", 0, 0, false},
        {nullptr, 30, 30, false},
    };
    testing::ScopedEnv const cap("VORLIX_FPS_CAP");
    for (auto const& test : cases) {
        // A null value is replaced by "unset" here, because building a std::string from a null
        // pointer is undefined.
        SCOPED_TRACE(std::string(test.value ? test.value : "unset") + ", given " +
                     (test.given ? std::to_string(*test.given) : "nothing"));
        if (test.value)
            setenv("VORLIX_FPS_CAP", test.value, 1);
        else
            unsetenv("VORLIX_FPS_CAP");
        testing::ErrorStream report;
        // No row expects -1, so a cap that was never read from the session cannot pass.
        int fps_cap = -1;
        {
            // The session ends with this block, before the report is read, and the report outlives
            // the session that writes to its file.
            Session session(scripted(), std::make_unique<ScriptedRandom>(),
                            SessionOptions{.fps_cap = test.given, .errors = report.file()});
            fps_cap = session.game().fps_cap;
        }
        std::string const error = report.text();
        EXPECT_EQ(fps_cap, test.expected);
        EXPECT_EQ(!error.empty(), test.reported);
        if (test.reported) {
            // Only rows with a value are marked as reported, so test.value is not null here.
            EXPECT_EQ(error, "vorlix: ignoring VORLIX_FPS_CAP=\"" + std::string(test.value) +
                                 "\": expected a whole number of frames per second from 0 to 1000; running "
                                 "without a frame cap.\n");
            EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1);
        }
    }
}

TEST(SessionTest, a_run_starts_from_the_programs_first_state_and_leaves_it_so) {
    // Each value differs from the one expect_fresh wants, such as life 0 against 1 and next_id 42
    // against 0, so a global left alone shows up.
    auto spoil = [] {
        score = 7;
        enemy = 3;
        life = 0;
        game_over = true;
        Entity::next_id = 42;
    };
    auto expect_fresh = [] {
        EXPECT_EQ(score, 0);
        EXPECT_EQ(enemy, 0);
        EXPECT_EQ(life, 1);
        EXPECT_FALSE(game_over);
        EXPECT_EQ(Entity::next_id, 0);
    };
    // Stands for what an earlier run might leave: the constructor has to clear it.
    spoil();
    {
        // Never launched, so the first check sees the work of the constructor alone.
        Session session(scripted(), std::make_unique<ScriptedRandom>(), SessionOptions{.fps_cap = 0});
        expect_fresh();
        // Spoiled again while the session lives, so the check after the block passes only if the
        // destructor resets the globals too.
        spoil();
    }
    expect_fresh();
}

// Counts whether font rendering was still up when the game let go of it.
class FontWitness : public Entity {
    VORLIX_OBJECT(FontWitness, Entity)
public:
    // Keeps a reference that the destructor writes through, so the optional must outlive the
    // entity.
    explicit FontWitness(std::optional<bool>& fonts_up) : m_fonts_up(fonts_up) {}
    // TTF_WasInit gives 0 when SDL_ttf is not initialised, so this notes the library's state at
    // the moment the entity dies.
    ~FontWitness() override { m_fonts_up = TTF_WasInit() != 0; }

private:
    // Three states: empty while the entity lives, then true or false for fonts up or down at its
    // end.
    std::optional<bool>& m_fonts_up;
};

TEST(SessionTest, the_game_and_its_entities_go_before_font_rendering) {
    testing::TemporaryAssetRoot assets;
    testing::write_game_pictures(assets);
    LogCapture quiet;
    // Declared outside the session's block, since the witness writes to it while the session is
    // torn down.
    std::optional<bool> fonts_up;
    {
        auto owned = scripted();
        owned->close_after(2);
        Session session(std::move(owned), std::make_unique<ScriptedRandom>(), SessionOptions{.fps_cap = 0});
        // Spawned from the start hook rather than straight after construction, so the witness
        // belongs to the world of the launched game.
        session.game().on_start([&] { session.game().world->spawn_entity(make<FontWitness>(fonts_up)); });
        session.launch();
        // Launch has returned but the session still stands: the world must not have dropped its
        // entities yet.
        EXPECT_FALSE(fonts_up.has_value()) << "let go of while the session runs";
    }
    // Stops the test if the optional is empty, since the next check dereferences it.
    ASSERT_TRUE(fonts_up.has_value()) << "never let go of";
    EXPECT_TRUE(*fonts_up);
    // The other half of the order: once the session is gone, font rendering is down as well.
    EXPECT_EQ(TTF_WasInit(), 0);
}

// Two runs one after the other, with the same seed and the same input, tell the same lines:
// the second counts its entities from 0 again and starts from the same state.
TEST(SessionTest, a_second_run_plays_exactly_as_the_first) {
    testing::TemporaryAssetRoot assets;
    testing::write_game_pictures(assets);
    // Builds everything afresh on each call, log included, so the two calls share only the globals
    // and the picture files.
    auto play = [] {
        LogCapture log;
        auto owned = scripted();
        // Starts a game, plays a little, then loses it to a coin at the right edge.
        owned->move_pointer(3, 640, 360);
        owned->queue_event(3, Event::mouse_press(MouseButton::Left, 640, 360));
        owned->queue_event(5, Event::mouse_release(MouseButton::Left, 640, 360));
        owned->close_after(200);
        // The fixed seed makes both runs draw the same random numbers; a different one per call
        // would make the logs differ.
        Session session(std::move(owned), std::make_unique<SystemRandom>(77), SessionOptions{.fps_cap = 0});
        Game& game = session.game();
        bool sent = false;
        // Declared after the session, so it is destroyed before it and the entry goes while the
        // game still exists.
        RefPtr<TickEntry> loser;
        game.on_start([&] {
            loser = game.ticking->add_tick_function(
                [&] {
                    // Waits for frame 60, so that the run has some play to compare, and sends one
                    // coin only: without the flag a new one would come in each later frame.
                    if (sent || frame_of(game) < 60)
                        return;
                    game.world->spawn_entity(make<ClassicCoinEntity>(1280, 300));
                    sent = true;
                },
                TickOrder::POST_RENDER);
        });
        session.launch();
        // Without a loss the comparison would still pass but would not cover the end of a game.
        EXPECT_TRUE(game_over) << "the run never lost its game";
        // Copied before the locals are destroyed, so anything logged while this session is torn
        // down is not part of the result.
        return log.lines;
    };
    auto const first = play();
    auto const second = play();
    EXPECT_EQ(first, second);
    // Two empty logs would be equal as well; this makes sure there was something to compare.
    EXPECT_GT(first.size(), 20u);
}

// A run with sound, on SDL's disk driver: a dragon leaves and kills a gold coin. The two
// test sounds are flat, of different levels, so the output shows where each begins.
class SessionSoundTest : public ::testing::Test {
protected:
    // The two sounds differ in length and level, so counting the samples at one level tells
    // whether that sound was played whole, and once.
    static constexpr long shot_frames = 2205;
    static constexpr long hit_frames = 4410;
    static constexpr int shot_level = 1000;
    static constexpr int hit_level = 3000;

    SessionSoundTest() {
        testing::write_game_pictures(assets);
        std::filesystem::create_directory(assets.root() / "sounds");
        assets.write_bytes("sounds", "shot.ogg", testing::flat_wav(shot_frames, shot_level));
        assets.write_bytes("sounds", "coin_hit_gold.ogg", testing::flat_wav(hit_frames, hit_level));
    }

    // Output frames in which an event's sound must begin: between the counts of frames
    // mixed at the end of the game frame before it and at the end of its own.
    struct Window {
        // Stays -1 until the event is marked; play relies on this to mark the hit only once.
        long first = -1;
        long last = -1;
    };
    // What one run hands back: its log and errors, to compare with another run, and the mixed
    // samples with the range where each sound has to start.
    struct Heard {
        std::vector<std::string> lines;
        std::vector<int> output; // empty without a device
        Window shot;
        Window hit;
        std::string errors;
    };

    // Starts a game, puts a gold coin in the fire's line and shoots once. After the game
    // frame of each sound the test waits, in real time, for the sound to be mixed whole.
    Heard play(bool sound, bool muted = false) {
        Heard heard;
        LogCapture log;
        testing::ErrorStream report;
        // Full volume matters: the test looks for the files' own sample levels in the output, and
        // a lower volume would scale them.
        SessionOptions const options{
            .fps_cap = 0, .errors = report.file(), .sound = sound, .volume = 100, .muted = muted};
        auto owned = scripted();
        owned->move_pointer(3, 640, 360);
        owned->queue_event(3, Event::mouse_press(MouseButton::Left, 640, 360));
        owned->queue_event(5, Event::mouse_release(MouseButton::Left, 640, 360));
        // One short press of Space, from frame 20 to 21, fires the single shot that the sample
        // counts rely on.
        owned->queue_event(20, Event::key_press(SDLK_SPACE));
        owned->queue_event(21, Event::key_release(SDLK_SPACE));
        owned->close_after(90);
        {
            // An optional, so that the session can be ended in the middle of the block, before its
            // output file is read.
            std::optional<Session> session;
            session.emplace(std::move(owned), std::make_unique<SystemRandom>(5), options);
            Game& game = session->game();
            // Hides the parameter of the same name: sound may be asked for and no device open, as
            // with the driver "nonexistent". Then nothing is counted or waited for and the output
            // stays empty.
            bool sound = false;
            game.on_start([&] {
                sound = session->audio() && session->audio()->is_open();
                if (sound)
                    testing::count_mixed_frames();
            });
            // The count of mixed frames at the end of the previous game frame, which is the
            // earliest point where a sound of the current one can begin.
            long before = 0;
            bool shot = false;
            // The kill is seen as a rise above this value, so the check does not depend on where
            // the score starts.
            int const score_before = score;
            RefPtr<TickEntry> watch;
            game.on_start([&] {
                watch = game.ticking->add_tick_function(
                    [&] {
                        // Read once, before any waiting, so it closes the window at the end of
                        // this game frame.
                        long const mixed = testing::mixed_frames;
                        auto mark = [&](Window& window, long length) {
                            // For example, with 4000 frames mixed at the end of the last game
                            // frame and 4600 now, the sound must begin between 4000 and 4600.
                            window = {before, mixed};
                            if (sound)
                                testing::wait_for_mixer([&] {
                                    return testing::mixed_frames >
                                           mixed + length + 2 * testing::mix_buffer_frames;
                                });
                        };
                        // The frame before Space is pressed, so the coin is already there when the
                        // dragon leaves, 300 to the left of the fire and 30 below its position.
                        if (frame_of(game) == 19) {
                            auto fire = game.world->get_single_entity<FireEntity>();
                            // ASSERT_TRUE returns from this lambda only: the run goes on to its
                            // close and the checks after launch still report.
                            ASSERT_TRUE(fire) << "no game started";
                            game.world->spawn_entity(
                                make<ClassicCoinEntity>(fire->position().x - 300, fire->position().y + 30));
                        }
                        // The first dragon in the world stands for the shot; the flag keeps the
                        // later frames of its flight from moving the window.
                        if (!shot && !game.world->get_entities<DragonEntity>().empty()) {
                            shot = true;
                            mark(heard.shot, shot_frames);
                        }
                        // The score rises when the coin is killed. A marked window no longer
                        // starts below 0, so this runs once.
                        if (heard.hit.first < 0 && score > score_before)
                            mark(heard.hit, hit_frames);
                        // Read again instead of reusing the value from the top, so the frames
                        // mixed while waiting do not widen the next window.
                        before = testing::mixed_frames;
                    },
                    TickOrder::POST_RENDER);
            });
            session->launch();
            EXPECT_TRUE(shot) << "the fire never shot";
            EXPECT_EQ(score, score_before + 1) << "the dragon never killed the coin";
            if (sound) {
                // Taken before the session is reset: the total that the windows' counts are
                // measured against.
                long const mixed = testing::mixed_frames;
                // Closing the device writes out what it mixed.
                watch = {};
                // Ended here and not at the end of the block, because the output file is read
                // next. The tick entry has been dropped first, while its game was still alive.
                session.reset();
                Mix_SetPostMix(nullptr, nullptr);
                heard.output = testing::left_channel(output);
                // The file can hold more frames than were counted, as counting starts only in the
                // start hook, with the device already open. With 50000 frames in the file and
                // 48000 counted, the shift is 2000, and a window from 10000 to 10500 becomes 12000
                // to 12500.
                long const shift = static_cast<long>(heard.output.size()) - mixed;
                EXPECT_GE(shift, 0);
                for (Window* window : {&heard.shot, &heard.hit})
                    *window = {window->first + shift, window->last + shift};
            }
        }
        // Read once the session is gone on either path, reset above or ended by the block, so runs
        // with and without sound log over the same span.
        heard.lines = log.lines;
        heard.errors = report.text();
        return heard;
    }

    // Where the output first holds `level`, or -1.
    static long first_at(std::vector<int> const& output, int level) {
        // A missing level gives -1, which lies below the start of a marked window and so fails the
        // check there.
        auto const found = std::find(output.begin(), output.end(), level);
        return found == output.end() ? -1 : found - output.begin();
    }

    // Must stay the first of these members: the output path is built from its root, and the
    // driver's file setting from that path.
    testing::TemporaryAssetRoot assets;
    std::filesystem::path const output = assets.root() / "mixed.raw";
    // These three are in place before a test body runs, so the sessions play builds open SDL's
    // disk driver, which writes raw samples to the named file.
    testing::ScopedEnv driver{"SDL_AUDIODRIVER", "disk"};
    testing::ScopedEnv file{"SDL_DISKAUDIOFILE", output.string()};
    // Given no value, so that a delay set in the surrounding environment does not change the
    // driver's pace.
    testing::ScopedEnv delay{"SDL_DISKAUDIODELAY", std::nullopt};
};

TEST_F(SessionSoundTest,
       a_shot_and_a_kill_sound_when_they_happen_and_muting_or_no_device_change_nothing_else) {
    // The reference: each later run, loud, muted or without a device, must log the same lines as
    // this one.
    auto const silent = play(false);
    EXPECT_EQ(silent.errors, "");

    auto const loud = play(true);
    EXPECT_EQ(loud.lines, silent.lines) << "sound changed the game";
    // Stops here when no device was opened, as the windows would mean nothing.
    ASSERT_FALSE(loud.output.empty());
    long const shot = first_at(loud.output, shot_level);
    EXPECT_GE(shot, loud.shot.first);
    EXPECT_LE(shot, loud.shot.last);
    // The exact count shows that the shot was heard whole and just once: 2205 samples at its
    // level, no more and no fewer.
    EXPECT_EQ(std::count(loud.output.begin(), loud.output.end(), shot_level), shot_frames);
    long const hit = first_at(loud.output, hit_level);
    EXPECT_GE(hit, loud.hit.first);
    EXPECT_LE(hit, loud.hit.last);
    EXPECT_EQ(std::count(loud.output.begin(), loud.output.end(), hit_level), hit_frames);
    // Whatever is neither shot nor hit must be silence: of 60000 samples, 60000 - 2205 - 4410 =
    // 53385 have to be 0.
    EXPECT_EQ(std::count(loud.output.begin(), loud.output.end(), 0),
              static_cast<long>(loud.output.size()) - shot_frames - hit_frames);

    auto const muted = play(true, true);
    EXPECT_EQ(muted.lines, silent.lines);
    // Needed because all_of is true for an empty list: muting must still open the device and write
    // zeros.
    ASSERT_FALSE(muted.output.empty());
    EXPECT_TRUE(
        std::all_of(muted.output.begin(), muted.output.end(), [](int sample) { return sample == 0; }));

    // Takes the place of the fixture's "disk" for the rest of the test.
    testing::ScopedEnv const no_device{"SDL_AUDIODRIVER", "nonexistent"};
    auto const without = play(true);
    EXPECT_EQ(without.lines, silent.lines);
    // A missing device is told in one line, and the run goes on to the same end as the silent one.
    EXPECT_EQ(without.errors,
              "vorlix: no audio: Audio target 'nonexistent' not available; playing silently\n");
}

// A run kept on disk: settings read at the start and written when the player changes them,
// the best scores read at the start and written when a game is lost.
class SessionStorageTest : public ::testing::Test {
protected:
    SessionStorageTest() { testing::write_game_pictures(assets); }

    // Starts a game, scores `points` and loses to a coin at the right edge; `more` adds
    // events to the script.
    void play(int points, SessionOptions options, std::function<void(ScriptedPlatform&)> const& more = {},
              LaunchOptions const& launch = {}) {
        LogCapture quiet;
        // The options are a copy, so the cap, the error stream and the folders are set here for
        // each run, over whatever the test passed.
        options.fps_cap = 0;
        options.errors = report.file();
        options.config_folder = config.path();
        options.data_folder = data.path();
        auto owned = scripted();
        owned->move_pointer(3, 640, 360);
        owned->queue_event(3, Event::mouse_press(MouseButton::Left, 640, 360));
        owned->queue_event(5, Event::mouse_release(MouseButton::Left, 640, 360));
        if (more)
            more(*owned);
        owned->close_after(60);
        // Taken before the pointer is moved: the platform object stays where it is and lives as
        // long as the session.
        ScriptedPlatform& platform = *owned;
        Session session(std::move(owned), std::make_unique<SystemRandom>(3), options);
        // Read before launch, so it holds the window mode that the session asked for from the
        // settings, not one that came up in play.
        asked = platform.window_mode();
        Game& game = session.game();
        game.on_start([&] {
            // Without sound there is no audio object, and the member keeps what an earlier run
            // left in it.
            if (session.audio())
                audio = {session.audio()->music_volume(), session.audio()->effects_volume(),
                         session.audio()->muted()};
        });
        RefPtr<TickEntry> loser;
        game.on_start([&] {
            loser = game.ticking->add_tick_function(
                [&] {
                    // An exact match, so the points and the coin come once.
                    if (frame_of(game) != 20)
                        return;
                    // Added before the coin appears, so the game is lost with these points already
                    // on the score.
                    add_score(points);
                    game.world->spawn_entity(make<ClassicCoinEntity>(1280, 300));
                },
                TickOrder::POST_RENDER);
        });
        // Checked first because calling an empty std::function throws; most tests set only one of
        // the two hooks, or none.
        if (on_window)
            game.on_start([&] { on_window(platform); });
        if (on_session)
            game.on_start([&] { on_session(session); });
        session.launch(launch);
        EXPECT_TRUE(game_over) << "the game was not lost";
        loser = {};
    }

    std::string settings_text() const { return testing::read_text(config / "settings.ini"); }
    // What was told, but for the test pictures' root having no sounds.
    std::string told() {
        // The report gathers the lines of all runs in a test, so one check at the end covers them
        // together.
        std::string kept;
        std::istringstream lines(report.text());
        for (std::string line; std::getline(lines, line);)
            if (!line.starts_with("vorlix: cannot load sound "))
                kept += line + "\n";
        return kept;
    }

    testing::TemporaryAssetRoot assets;
    testing::TemporaryFolder config;
    testing::TemporaryFolder data;
    testing::ErrorStream report;
    WindowMode asked;
    // The -1 volumes match no expected value, so a test that never reached an audio object fails.
    std::tuple<int, int, bool> audio{-1, -1, false};
    // Stays set for later runs too, so a test clears it before a run that should only read what
    // was kept.
    std::function<void(Platform&)> on_window;
    std::function<void(Session&)> on_session;
};

// Kept by the session from the rules' own word, so a game played bare is kept as well.
TEST_F(SessionStorageTest, a_lost_game_is_kept_and_the_next_run_reads_it) {
    // Three runs on the same data folder: the second must add to the first one's table, and the
    // third, with 0 points, must add no row.
    play(7, {});
    play(3, {}, {}, {.feedback = false});
    play(0, {});
    std::string const today = local_date(std::time(nullptr));
    // Highest score first, each row with score, wave, date and a dash where a table with replays
    // has the file's name.
    EXPECT_EQ(testing::read_text(data / "best_scores.txt"),
              "vorlix best scores 2\n7 1 " + today + " -\n3 1 " + today + " -\n");
    // Reads the folder on its own, as the next start of the game would, and not through a session.
    BestScores const next(data.path(), report.file());
    ASSERT_TRUE(next.best());
    EXPECT_EQ(next.best()->score, 7);
    EXPECT_EQ(told(), "");
}

TEST_F(SessionStorageTest, settings_come_from_the_file_and_the_command_line_overrides_without_writing) {
    testing::ScopedEnv const dummy{"SDL_AUDIODRIVER", "dummy"};
    std::string const file =
        "[sound]\nvolume = 30\nmuted = true\n\n[window]\nfullscreen = true\nsize = 800x450\n";
    testing::write_text(config / "settings.ini", file);

    // Nothing on the command line, so the file decides: its single volume of 30 must reach both
    // music and effects.
    play(0, SessionOptions{.sound = true});
    EXPECT_EQ(audio, (std::tuple{30, 30, true})) << "an older file's one volume gives both";
    EXPECT_EQ(asked, (WindowMode{true, std::pair{800, 450}}));

    // Both options go against the file, 90 against 30 and unmuted against muted, so a value still
    // taken from the file would show.
    play(0, SessionOptions{.sound = true, .volume = 90, .muted = false});
    EXPECT_EQ(audio, (std::tuple{90, 90, false}));
    EXPECT_EQ(settings_text(), file) << "overrides are for the run only";
    EXPECT_EQ(told(), "");
}

TEST_F(SessionStorageTest, what_the_player_changes_in_play_is_kept) {
    testing::ScopedEnv const dummy{"SDL_AUDIODRIVER", "dummy"};
    // M mutes; then the window is resized twice and made fullscreen.
    on_window = [](Platform& platform) {
        platform.on_window_mode_changed(WindowMode{false, std::pair{1000, 600}});
        platform.on_window_mode_changed(WindowMode{false, std::pair{1100, 620}});
        platform.on_window_mode_changed(WindowMode{true, std::pair{1100, 620}});
    };
    // The volume of 40 holds for this run only. Muting writes the settings file, and the checks
    // below make sure that 40 does not slip in with it.
    play(0, SessionOptions{.sound = true, .volume = 40}, [](ScriptedPlatform& platform) {
        platform.queue_event(30, Event::key_press(SDLK_m));
        platform.queue_event(31, Event::key_release(SDLK_m));
    });
    auto const kept = SettingsFile::parse(settings_text());
    EXPECT_EQ(kept.settings.muted, true);
    EXPECT_EQ(kept.settings.music_volume, Settings::default_volume) << "--volume is not the player's setting";
    EXPECT_EQ(kept.settings.effects_volume, Settings::default_volume);
    EXPECT_EQ(kept.settings.fullscreen, true);
    EXPECT_EQ(kept.settings.window, (WindowSize{1100, 620}));

    // Cleared so that the second run changes nothing itself: what it shows can only come from the
    // file.
    on_window = {};
    play(0, SessionOptions{.sound = true});
    EXPECT_EQ(audio, (std::tuple{Settings::default_volume, Settings::default_volume, true}));
    EXPECT_EQ(asked, (WindowMode{true, std::pair{1100, 620}}));
    EXPECT_EQ(told(), "");
}

// The window's size is written when the game closes, and only when it changed: a game
// closed without a change leaves the settings as they were, or writes none at all.
TEST_F(SessionStorageTest, the_window_size_is_written_at_the_close_only_when_it_changed) {
    std::string const file =
        "[sound]\nvolume = 70\nmuted = false\n\n[window]\nfullscreen = false\nsize = 800x450\n";
    struct Case {
        char const* name;
        std::optional<std::string> before;
        std::optional<std::pair<int, int>> resized;
        // Empty when the run must not write: the file then has to be as it was, or still be
        // absent.
        std::optional<WindowSize> written;
    };
    Case const cases[] = {
        {"no file, no change", std::nullopt, std::nullopt, std::nullopt},
        {"the same size again", file, std::pair{800, 450}, std::nullopt},
        {"no file, a new size", std::nullopt, std::pair{900, 500}, WindowSize{900, 500}},
        {"a new size", file, std::pair{1000, 560}, WindowSize{1000, 560}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one folder, so the file left by the row before has to go first.
        std::filesystem::remove(config / "settings.ini");
        if (c.before)
            testing::write_text(config / "settings.ini", *c.before);
        // Set anew for each row; a row without a size reports no window change at all.
        on_window = [&c](Platform& platform) {
            if (c.resized)
                platform.on_window_mode_changed(WindowMode{false, c.resized});
        };
        play(0, {});
        if (c.written) {
            EXPECT_EQ(SettingsFile::parse(settings_text()).settings.window, *c.written);
        } else if (c.before) {
            // Compares the whole text and not just the parsed size, so a rewrite that altered
            // anything else in the file would fail too.
            EXPECT_EQ(settings_text(), *c.before) << "left as it was";
        } else {
            EXPECT_FALSE(std::filesystem::exists(config / "settings.ini")) << "nothing to write";
        }
    }
    // The hook refers to the rows, which end with the test body, while the fixture that holds it
    // lives on.
    on_window = {};
    EXPECT_EQ(told(), "");
}

// Each change through the options' path: heard at once, and in the file when the run ends
// (or before: the file is read after the run).
TEST_F(SessionStorageTest, a_change_of_settings_applies_at_once_and_is_kept) {
    testing::ScopedEnv const dummy{"SDL_AUDIODRIVER", "dummy"};
    struct Case {
        char const* name;
        SessionOptions options;
        // What the player changes, applied to the settings the session shows at that moment.
        std::function<void(Settings&)> change;
        // Music volume, effects volume and mute as the audio must have them right after the
        // change.
        std::tuple<int, int, bool> heard;
        // The same change applied to default settings: what the file must hold in the end. With
        // --volume 40 and the music set to 50, the audio gives 50 and 40, but the file keeps 50
        // and the default 70.
        std::function<void(Settings&)> kept;
    };
    // For unmuting over --mute: not muted is the default already, so the file must read as plain
    // defaults.
    auto const same = [](Settings&) {};
    Case const cases[] = {
        {"the music's volume",
         {.sound = true},
         [](Settings& s) { s.music_volume = 30; },
         {30, 70, false},
         [](Settings& s) { s.music_volume = 30; }},
        {"the effects' volume",
         {.sound = true},
         [](Settings& s) { s.effects_volume = 0; },
         {70, 0, false},
         [](Settings& s) { s.effects_volume = 0; }},
        {"the mute",
         {.sound = true},
         [](Settings& s) { s.muted = true; },
         {70, 70, true},
         [](Settings& s) { s.muted = true; }},
        {"the flashes",
         {.sound = true},
         [](Settings& s) { s.soften_flashes = true; },
         {70, 70, false},
         [](Settings& s) { s.soften_flashes = true; }},
        {"a binding",
         {.sound = true},
         [](Settings& s) { s.bindings.bind(Action::Shoot, SDLK_j); },
         {70, 70, false},
         [](Settings& s) { s.bindings.bind(Action::Shoot, SDLK_j); }},
        {"the dead zone",
         {.sound = true},
         [](Settings& s) { s.dead_zone = 50; },
         {70, 70, false},
         [](Settings& s) { s.dead_zone = 50; }},
        // --volume and --mute hold until the player changes what they set; what they still
        // hold is never written.
        {"the music over --volume",
         {.sound = true, .volume = 40},
         [](Settings& s) { s.music_volume = 50; },
         {50, 40, false},
         [](Settings& s) { s.music_volume = 50; }},
        {"the flashes under --volume and --mute",
         {.sound = true, .volume = 40, .muted = true},
         [](Settings& s) { s.soften_flashes = true; },
         {40, 40, true},
         [](Settings& s) { s.soften_flashes = true; }},
        {"unmuted over --mute",
         {.sound = true, .muted = true},
         [](Settings& s) { s.muted = false; },
         {70, 70, false},
         same},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        std::filesystem::remove(config / "settings.ini");
        Settings seen;
        on_session = [&](Session& session) {
            // Starts from what the session shows, command line included, as a screen of options
            // would; just one value is then altered.
            Settings settings = session.settings();
            test.change(settings);
            session.change_settings(settings);
            // Read back at once, while the run is still going, to check what the options would
            // show next.
            seen = session.settings();
            // Used without a null check, which holds because each row asks for sound and the dummy
            // driver is set.
            audio = {session.audio()->music_volume(), session.audio()->effects_volume(),
                     session.audio()->muted()};
        };
        play(0, test.options);
        EXPECT_EQ(audio, test.heard);
        Settings shown;
        test.change(shown);
        // Puts the heard values over the changed defaults. For the flashes under --volume and
        // --mute this gives softened flashes with 40, 40 and muted.
        std::tie(shown.music_volume, shown.effects_volume, shown.muted) = test.heard;
        EXPECT_EQ(seen, shown) << "what the options show is what is heard";
        Settings kept;
        test.kept(kept);
        // A new reader on the same folder, so the comparison is with the file and not with what a
        // session remembers. Settings missing from the file count as their defaults.
        EXPECT_EQ(SettingsFile(config.path(), report.file()).settings(), kept);
    }
    // The last hook refers to locals of the loop that no longer exist, so it must not be left in
    // the fixture.
    on_session = {};
    EXPECT_EQ(told(), "");
}

TEST_F(SessionStorageTest, fullscreen_from_the_options_switches_the_window_and_is_kept) {
    on_session = [](Session& session) {
        Settings settings = session.settings();
        settings.fullscreen = true;
        session.change_settings(settings);
        // Checked inside the hook, during the run: the switch must not wait for the next start.
        EXPECT_TRUE(session.game().platform().window_mode().fullscreen);
    };
    play(0, {});
    on_session = {};
    EXPECT_TRUE(SettingsFile::parse(settings_text()).settings.fullscreen);
    // A second run without the hook, so fullscreen can only come from the file.
    play(0, {});
    EXPECT_TRUE(asked.fullscreen) << "the next run opens fullscreen";
}

// The window's controls follow the bindings from the start and at each change, and come as
// they are while a control is awaited.
TEST(SessionControlsTest, the_window_reads_its_keys_through_the_bindings) {
    // SDL's dummy video driver lets a real SdlPlatform be built without a display.
    testing::ScopedEnv const video{"SDL_VIDEODRIVER", "dummy"};
    testing::TemporaryFolder config;
    testing::write_text(config / "settings.ini", "[controls]\nshoot = J\npad_shoot = y\n");
    testing::ErrorStream report;
    Session session(std::make_unique<SdlPlatform>(), std::make_unique<ScriptedRandom>(),
                    SessionOptions{.fps_cap = 0, .errors = report.file(), .config_folder = config.path()});
    auto const& window = static_cast<SdlPlatform&>(session.game().platform());
    // Gives the key the rules would see for a physical control, or nothing when the control is
    // bound to no action.
    auto const key_of = [&](Control control) { return window.input_map().key_for(control); };
    EXPECT_EQ(key_of(Control::key(SDLK_j)), SDLK_SPACE);
    // Binding J to shoot takes Space away from it, so Space now means nothing.
    EXPECT_EQ(key_of(Control::key(SDLK_SPACE)), std::nullopt);
    EXPECT_EQ(key_of(Control::pad_button(SDL_CONTROLLER_BUTTON_Y)), SDLK_SPACE);
    // The file does not name this action, so it keeps its default key.
    EXPECT_EQ(key_of(Control::key(SDLK_w)), SDLK_UP);

    Settings settings = session.settings();
    settings.bindings.bind(Action::Up, SDLK_s);
    session.change_settings(settings);
    EXPECT_EQ(key_of(Control::key(SDLK_s)), SDLK_UP);
    // Binding a key that another action holds swaps the two: Up gets S, and Down takes over the
    // arrow that Up had.
    EXPECT_EQ(key_of(Control::key(SDLK_UP)), SDLK_DOWN);

    // While a control is awaited the map is out of the way, so that a bound key can be chosen as
    // itself. Ending the capture must bring the changed bindings back, not those from the file.
    session.capture_controls(true);
    EXPECT_EQ(key_of(Control::key(SDLK_s)), std::nullopt) << "keys come as they are";
    EXPECT_EQ(key_of(Control::pad_button(SDL_CONTROLLER_BUTTON_Y)), pad_button_key(SDL_CONTROLLER_BUTTON_Y));
    session.capture_controls(false);
    EXPECT_EQ(key_of(Control::key(SDLK_s)), SDLK_UP);
    EXPECT_EQ(report.text(), "");
}

// Replays keep the rules' keys: a run played with other bindings (J shoots, I climbs) is
// recorded as Space and Up, so it plays back to the same lines where the default controls
// hold, or any others.
TEST(SessionControlsTest, a_replay_recorded_with_other_bindings_plays_the_same_with_the_defaults) {
    testing::ScopedEnv const video{"SDL_VIDEODRIVER", "dummy"};
    testing::TemporaryAssetRoot assets;
    testing::write_game_pictures(assets);
    testing::TemporaryFolder config;
    testing::write_text(config / "settings.ini", "[controls]\nup = I\nshoot = J\n");
    auto const path = config / "run.replay";
    // Fills in one raw SDL event and queues it. SDL copies the event, so the local one may go at
    // once.
    auto const push = [](Uint32 type, auto fill) {
        SDL_Event event{};
        event.type = type;
        fill(event);
        SDL_PushEvent(&event);
    };
    std::vector<std::string> recorded;
    std::size_t dragons = 0;
    {
        LogCapture log;
        testing::ErrorStream report;
        // The seed in the file must be the one given to the session's random source below, or the
        // playback would draw other numbers.
        ReplayWriter writer(path, 11);
        // Each frame takes 16 ms, however fast the build runs it: the held J shoots as soon
        // as the fire's first cooldown has run.
        std::uint64_t now_ms = 0;
        auto window = std::make_unique<SdlPlatform>();
        // The clock reads now_ms by reference, so the variable is declared before the window and
        // the session and outlives both.
        window->set_clock([&now_ms] { return now_ms; });
        Session session(
            std::move(window), std::make_unique<SystemRandom>(11),
            SessionOptions{.fps_cap = 0, .errors = report.file(), .config_folder = config.path()});
        Game& game = session.game();
        game.on_frame_end = [&](std::span<Event const> events, std::uint64_t ms) {
            writer.frame(static_cast<std::uint32_t>(ms), events);
        };
        int frame = 0;
        RefPtr<TickEntry> script;
        game.on_start([&] {
            script = game.ticking->add_tick_function(
                [&] {
                    auto const key = [&](Uint32 type, SDL_Keycode code) {
                        push(type, [code](SDL_Event& e) { e.key.keysym.sym = code; });
                    };
                    // JOUER's centre, in the window's pixels, whatever size the display gave it.
                    auto const& box = static_cast<SdlPlatform&>(game.platform()).letterbox();
                    // Turns the game's coordinates into window pixels. With a scale of 0.5 and a
                    // view that starts at (0, 60), the point (640, 360) becomes (320, 240).
                    int const x = box.view().x + static_cast<int>(640 * box.scale());
                    int const y = box.view().y + static_cast<int>(360 * box.scale());
                    auto const button = [&](Uint32 type) {
                        push(type, [&](SDL_Event& e) {
                            e.button.button = SDL_BUTTON_LEFT;
                            e.button.x = x;
                            e.button.y = y;
                        });
                    };
                    // Moves the clock once per game frame, as this function runs once in each.
                    now_ms += 16;
                    // Keeps the highest count seen, because a dragon may be gone again by the end
                    // of the run.
                    dragons = std::max(dragons, game.world->count_entities(typeid(DragonEntity)));
                    switch (++frame) {
                    case 2:
                        button(SDL_MOUSEBUTTONDOWN);
                        break;
                    case 4:
                        button(SDL_MOUSEBUTTONUP);
                        break;
                    case 10:
                        key(SDL_KEYDOWN, SDLK_j);
                        key(SDL_KEYDOWN, SDLK_i);
                        break;
                    case 30:
                        key(SDL_KEYUP, SDLK_i);
                        key(SDL_KEYUP, SDLK_j);
                        break;
                    case 40:
                        // Ends the run through SDL's own quit event, as this platform has no
                        // scripted close.
                        push(SDL_QUIT, [](SDL_Event&) {});
                        break;
                    }
                },
                TickOrder::POST_RENDER);
        });
        session.launch();
        // Finishes the file before it is read back below.
        writer.finish();
        script = {};
        recorded = log.lines;
        EXPECT_EQ(report.text(), "");
    }
    Replay file = Replay::read(path);
    auto const pressed = [&](Key key) {
        return std::any_of(file.frames.begin(), file.frames.end(), [&](ReplayFrame const& frame) {
            return std::any_of(frame.events.begin(), frame.events.end(), [&](Event const& event) {
                return event.type == EventType::KeyPress && event.key == key;
            });
        });
    };
    // The file must hold the rules' keys and no trace of the physical ones, or playback would
    // depend on the player's bindings.
    EXPECT_TRUE(pressed(SDLK_SPACE));
    EXPECT_TRUE(pressed(SDLK_UP));
    EXPECT_FALSE(pressed(SDLK_j));
    EXPECT_FALSE(pressed(SDLK_i));
    // The start button's end shows that the click landed on it; otherwise both runs could agree
    // without a game ever starting.
    EXPECT_NE(std::find(recorded.begin(), recorded.end(), "Destroying StartButtonEntity0"), recorded.end());
    EXPECT_GT(dragons, 0u) << "J shot a dragon";
    LogCapture log;
    {
        // Copied out first: the file is moved into the platform in the call below, and the order
        // in which a call's arguments are evaluated is not fixed.
        std::uint64_t const seed = file.seed;
        // No config folder is given, so this run does not get the bindings of the recorded one.
        Session session(
            std::make_unique<ReplayPlatform>(std::make_unique<ScriptedPlatform>(), std::move(file), false),
            std::make_unique<SystemRandom>(seed), SessionOptions{.fps_cap = 0});
        session.launch();
    }
    EXPECT_EQ(log.lines, recorded);
}

} // namespace
} // namespace vorlix
