/*
 * Checks how the game's settings travel between memory and settings.ini, and what is reported when
 * a step fails. A SettingsFile reads its folder's file on construction, hands the result out
 * through settings(), and takes changes through save(), which skips the disk when nothing differs
 * from what was read. Many tests save through one SettingsFile and build a second over the same
 * folder, so that the second plays the next run and can know nothing but what reached the disk.
 * The format itself is tested without a disk through parse() and to_text(). Messages go to an
 * ErrorStream whose whole content is compared, so an extra line fails a test just as a lost one
 * does.
 */
#include "app/settings.h"

#include "support/child_process.h"
#include "support/error_stream.h"
#include "support/temporary_folder.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <regex>

namespace vorlix {
namespace {

namespace fs = std::filesystem;
using testing::ErrorStream;
using testing::read_text;
using testing::TemporaryFolder;
using testing::write_text;

using Lines = std::vector<std::string>;

// Settings that differ from the defaults in volumes, mute, fullscreen and window, while bindings,
// dead zone and flashes stay at their defaults. The exact file text in
// saved_settings_are_read_back_by_the_next_run follows these values, so a change here must be made
// there too.
Settings changed() {
    Settings settings;
    settings.music_volume = 35;
    settings.effects_volume = 60;
    settings.muted = true;
    settings.fullscreen = true;
    settings.window = WindowSize{800, 450};
    return settings;
}

TEST(SettingsTest, without_a_file_the_defaults_hold_and_nothing_is_written) {
    TemporaryFolder const root;
    ErrorStream err;
    // The folder does not exist yet, so its absence at the end shows that neither reading nor
    // saving created it.
    SettingsFile file(root / "vorlix", err.file());
    EXPECT_EQ(file.settings(), Settings{});
    EXPECT_EQ(file.settings().music_volume, 70);
    EXPECT_EQ(file.settings().effects_volume, 70);
    EXPECT_EQ(file.settings().bindings, default_bindings());
    EXPECT_EQ(file.settings().dead_zone, 25);
    EXPECT_FALSE(file.settings().soften_flashes);
    EXPECT_FALSE(file.settings().muted);
    EXPECT_FALSE(file.settings().fullscreen);
    EXPECT_EQ(file.settings().window, std::nullopt);
    // These equal what the run started with, so save has nothing to record and must not even make
    // the folder.
    file.save(Settings{});
    EXPECT_FALSE(fs::exists(root / "vorlix"));
    EXPECT_EQ(err.text(), "");
}

TEST(SettingsTest, saved_settings_are_read_back_by_the_next_run) {
    TemporaryFolder const root;
    // Two levels deep with neither level there, so save has to create the parents as well.
    fs::path const folder = root / "config/vorlix";
    ErrorStream err;
    // The temporary SettingsFile is gone at the end of the statement, so nothing it held in memory
    // can help the later reads.
    SettingsFile(folder, err.file()).save(changed());
    // The text is compared byte for byte, which fixes the order of sections and keys and the
    // spacing. Values still at their defaults are written too, such as the bindings and the dead
    // zone. A new setting has to be added here at its place.
    EXPECT_EQ(read_text(folder / "settings.ini"), "[sound]\n"
                                                  "music_volume = 35\n"
                                                  "effects_volume = 60\n"
                                                  "muted = true\n"
                                                  "\n"
                                                  "[window]\n"
                                                  "fullscreen = true\n"
                                                  "size = 800x450\n"
                                                  "\n"
                                                  "[screen]\n"
                                                  "soften_flashes = false\n"
                                                  "\n"
                                                  "[controls]\n"
                                                  "up = Up, W\n"
                                                  "down = Down, S\n"
                                                  "shoot = Space\n"
                                                  "pause = Escape\n"
                                                  "pad_up = dpup\n"
                                                  "pad_down = dpdown\n"
                                                  "pad_shoot = a\n"
                                                  "pad_pause = start\n"
                                                  "stick_dead_zone = 25\n");
    EXPECT_EQ(SettingsFile(folder, err.file()).settings(), changed());

    // Going from a window size to none must take the old size out of the file. Were the line size
    // = 800x450 left behind, the next read would bring the window back.
    Settings windowless = changed();
    windowless.window.reset();
    SettingsFile(folder, err.file()).save(windowless);
    EXPECT_EQ(SettingsFile(folder, err.file()).settings(), windowless);
    EXPECT_EQ(err.text(), "");
}

TEST(SettingsTest, a_file_is_written_only_when_the_settings_differ_from_it) {
    TemporaryFolder const root;
    // Written as a person might: a comment line, a comment after a value, no spaces around one
    // equals sign, a key in capitals and a key the game does not have. The values must be
    // understood in spite of all this.
    std::string const by_hand =
        "; mine\n[window]\nsize=1024x576 ; small\n[sound]\nVOLUME = 40\nextra = kept\n";
    write_text(root / "settings.ini", by_hand);
    ErrorStream err;
    SettingsFile file(root.path(), err.file());
    Settings settings = file.settings();
    // The single VOLUME = 40 supplies both volumes, as the key matches whatever its case.
    EXPECT_EQ(settings.music_volume, 40);
    EXPECT_EQ(settings.effects_volume, 40);
    EXPECT_EQ(settings.window, (WindowSize{1024, 576}));

    // The settings equal what the file gave, so the file keeps its comments, spacing and unknown
    // key. Writing it afresh from the settings would lose them.
    file.save(settings);
    EXPECT_EQ(read_text(root / "settings.ini"), by_hand);
    // One step away from 40 is enough to count as a difference. Music becomes 41 while effects
    // stay at 40, so the two must now be stored apart.
    settings.music_volume = 41;
    file.save(settings);
    EXPECT_EQ(file.settings(), settings);
    EXPECT_EQ(SettingsFile(root.path(), err.file()).settings(), settings);
    EXPECT_EQ(err.text(), "");
}

// Values out of range are put right at saving, so that reading the file back raises no problem.
// Numbers are moved to the nearest limit, but a window size out of range is dropped whole.
TEST(SettingsTest, what_is_saved_is_what_the_next_run_can_read) {
    struct Case {
        int volume;
        std::optional<WindowSize> window;
        int dead_zone;
        int saved_volume;
        std::optional<WindowSize> saved_window;
        int saved_dead_zone;
    };
    // The limits are 0 to 100 for volume, 5 to 70 for the dead zone and 320x180 to 16384x16384 for
    // the window. The first two rows hold the smallest and largest windows, which are kept. The
    // last three each have one side a single pixel outside, such as 319x600, and lose the window
    // altogether.
    Case const cases[] = {
        {150, WindowSize{320, 180}, 4, 100, WindowSize{320, 180}, 5},
        {-5, WindowSize{16384, 16384}, 71, 0, WindowSize{16384, 16384}, 70},
        {0, WindowSize{319, 600}, 5, 0, std::nullopt, 5},
        {100, WindowSize{800, 179}, 70, 100, std::nullopt, 70},
        {55, WindowSize{16385, 900}, 40, 55, std::nullopt, 40},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.volume);
        TemporaryFolder const root;
        ErrorStream err;
        SettingsFile file(root.path(), err.file());
        Settings settings;
        settings.music_volume = c.volume;
        // Mirrors the music volume so that both ends are tried in one row: 150 gives -50, saved as
        // 0, and -5 gives 105, saved as 100.
        settings.effects_volume = 100 - c.volume;
        settings.window = c.window;
        settings.dead_zone = c.dead_zone;
        file.save(settings);
        Settings expected;
        expected.music_volume = c.saved_volume;
        expected.effects_volume = std::clamp(100 - c.volume, 0, 100);
        expected.window = c.saved_window;
        expected.dead_zone = c.saved_dead_zone;
        // The running game must see the corrected values at once, not those it passed in, or this
        // run and the next would disagree.
        EXPECT_EQ(file.settings(), expected);
        EXPECT_EQ(SettingsFile(root.path(), err.file()).settings(), expected);
        EXPECT_EQ(err.text(), "");
    }
}

// Every kind of setting written and read back, the bindings after a few binds among them.
TEST(SettingsTest, every_setting_is_written_and_read_back) {
    struct Case {
        char const* name;
        std::function<void(Settings&)> change;
    };
    // Each change starts from the defaults. The one that clears the keys to shoot checks that an
    // empty list stays empty when read, instead of turning back into the default Space.
    Case const cases[] = {
        {"volumes apart", [](Settings& s) { s.music_volume = 0, s.effects_volume = 100; }},
        {"soften flashes", [](Settings& s) { s.soften_flashes = true; }},
        {"dead zone", [](Settings& s) { s.dead_zone = 45; }},
        {"swapped keys", [](Settings& s) { s.bindings.bind(Action::Up, SDLK_DOWN); }},
        {"keys with spaces and a comma",
         [](Settings& s) {
             // These names are awkward in a list separated by commas: Left Shift and Keypad + hold
             // a space, and the comma key is named by the separator itself. Escape must also still
             // be on pause after the second bind, as a file without it there is refused and the
             // defaults used.
             s.bindings.bind(Action::Shoot, SDLK_LSHIFT);
             s.bindings.bind(Action::Pause, SDLK_COMMA);
             s.bindings.bind(Action::Down, SDLK_KP_PLUS);
         }},
        {"no key to shoot", [](Settings& s) { s.bindings[Action::Shoot].keys.clear(); }},
        {"other buttons",
         [](Settings& s) {
             // A button found on two actions makes the reader fall back to the default controls,
             // so this round trip holds only if the binds leave A, the default for shooting, on
             // pause alone.
             s.bindings.bind(Action::Shoot, SDL_CONTROLLER_BUTTON_Y);
             s.bindings.bind(Action::Pause, SDL_CONTROLLER_BUTTON_A);
             // No buttons at all is a valid choice and must not come back as the default dpup.
             s.bindings[Action::Up].buttons.clear();
         }},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        Settings settings;
        test.change(settings);
        // A change that did nothing would make the rest pass without testing anything: save would
        // write no file and the next run would read the defaults.
        ASSERT_NE(settings, Settings{});
        TemporaryFolder const root;
        ErrorStream err;
        SettingsFile(root.path(), err.file()).save(settings);
        EXPECT_EQ(SettingsFile(root.path(), err.file()).settings(), settings);
        EXPECT_EQ(err.text(), "");
    }
}

// A file written before the volumes were apart keeps its one volume for both.
TEST(SettingsTest, an_older_file_s_one_volume_gives_both) {
    struct Case {
        char const* text;
        int music;
        int effects;
    };
    // A volume of its own name wins over the shared one wherever it stands in the file. In the
    // second text music_volume = 10 comes before volume = 40 and still gives 10, while effects,
    // having no line, take 40.
    Case const cases[] = {
        {"[sound]\nvolume = 40\nmuted = true\n[window]\nfullscreen = true\nsize = 800x450\n", 40, 40},
        {"[sound]\nmusic_volume = 10\nvolume = 40\n", 10, 40},
        {"[sound]\nvolume = 40\neffects_volume = 90\n", 40, 90},
        {"[sound]\neffects_volume = 90\nmusic_volume = 20\nvolume = 40\n", 20, 90},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.text);
        auto const parsed = SettingsFile::parse(test.text);
        EXPECT_EQ(parsed.settings.music_volume, test.music);
        EXPECT_EQ(parsed.settings.effects_volume, test.effects);
        EXPECT_EQ(parsed.settings.bindings, default_bindings());
        EXPECT_EQ(parsed.problems, Lines{});
    }
    // Read and saved unchanged, the older file is left as it is.
    TemporaryFolder const root;
    // The first text has one volume and no controls, so it differs from what to_text would write
    // even though its values are complete.
    write_text(root / "settings.ini", cases[0].text);
    ErrorStream err;
    SettingsFile file(root.path(), err.file());
    EXPECT_TRUE(file.settings().muted);
    EXPECT_EQ(file.settings().window, (WindowSize{800, 450}));
    // The comparison is between values, not texts, so an older layout is no reason to write.
    file.save(file.settings());
    EXPECT_EQ(read_text(root / "settings.ini"), cases[0].text);
    EXPECT_EQ(err.text(), "");
}

TEST(SettingsTest, only_keys_whose_names_read_back_can_be_kept) {
    EXPECT_TRUE(SettingsFile::can_keep(SDLK_q));
    EXPECT_TRUE(SettingsFile::can_keep(SDLK_RSHIFT));
    EXPECT_TRUE(SettingsFile::can_keep(SDLK_COMMA));
    // W and S are default keys for moving, yet the answer does not depend on what is bound.
    // Whether a key is free is a separate question.
    EXPECT_TRUE(SettingsFile::can_keep(SDLK_s)) << "bound already or not, a key's name reads back";
    // A comment's mark, and what has no name, would read back as nothing.
    EXPECT_FALSE(SettingsFile::can_keep(SDLK_SEMICOLON));
    EXPECT_FALSE(SettingsFile::can_keep(0x40000FFF));
    // Escape has a name that reads back, as pause = Escape in the saved text shows. It is refused
    // because it belongs to pause, and controls that take it from there are rejected on reading.
    EXPECT_FALSE(SettingsFile::can_keep(SDLK_ESCAPE));
}

TEST(SettingsTest, what_the_game_does_not_know_is_ignored) {
    // Just the two values the game knows may change. The volume of 900 is out of range but stands
    // in a section the game does not know, so it must neither be applied nor reported. Yes and ON
    // check that case is ignored, and the colon that it separates as the equals sign does.
    Settings expected;
    expected.muted = true;
    expected.fullscreen = true;
    SettingsFile::Parsed const parsed = SettingsFile::parse("top = 1\n"
                                                            "# a comment\n"
                                                            "[sound]\n"
                                                            "muted = Yes\n"
                                                            "music = 3\n"
                                                            "[future]\n"
                                                            "volume = 900\n"
                                                            "[window]\n"
                                                            "fullscreen: ON\n");
    EXPECT_EQ(parsed.settings, expected);
    EXPECT_EQ(parsed.problems, Lines{});
    // Zero means that no line failed to be INI; lines are counted from 1.
    EXPECT_EQ(parsed.broken_line, 0);
}

TEST(SettingsTest, a_value_not_understood_takes_its_default_and_the_rest_is_kept) {
    struct Case {
        char const* line;
        std::string problem;
    };
    // Each case is a section with one bad line, and the problem it gives: the key with its
    // section, the value as written, what was wanted and what is used instead. Trailing characters
    // make a number or size bad, as in 50% or 1280x720x2. The last three are well formed line by
    // line but wrong as a set: W is already a default key for up, P alone leaves pause without
    // Escape, and b, which no action has by default, is one the game keeps.
    Case const cases[] = {
        {"[sound]\nvolume = 101", "sound.volume = \"101\" is not a whole number from 0 to 100; using 70"},
        {"[sound]\nvolume = -1", "sound.volume = \"-1\" is not a whole number from 0 to 100; using 70"},
        {"[sound]\nvolume = loud", "sound.volume = \"loud\" is not a whole number from 0 to 100; using 70"},
        {"[sound]\nvolume = 50%", "sound.volume = \"50%\" is not a whole number from 0 to 100; using 70"},
        {"[sound]\nvolume =", "sound.volume = \"\" is not a whole number from 0 to 100; using 70"},
        {"[sound]\nmuted = maybe", "sound.muted = \"maybe\" is not true or false; using false"},
        {"[window]\nfullscreen = 2", "window.fullscreen = \"2\" is not true or false; using false"},
        {"[window]\nsize = 1280",
         "window.size = \"1280\" is not WIDTHxHEIGHT from 320x180 to 16384x16384; using "
         "the game's size"},
        {"[window]\nsize = 100x100",
         "window.size = \"100x100\" is not WIDTHxHEIGHT from 320x180 to 16384x16384; "
         "using the game's size"},
        {"[window]\nsize = 1280x720x2", "window.size = \"1280x720x2\" is not WIDTHxHEIGHT from 320x180 to "
                                        "16384x16384; using the game's size"},
        {"[sound]\nmusic_volume = 300",
         "sound.music_volume = \"300\" is not a whole number from 0 to 100; using 70"},
        {"[sound]\neffects_volume = x",
         "sound.effects_volume = \"x\" is not a whole number from 0 to 100; using 70"},
        {"[screen]\nsoften_flashes = bright",
         "screen.soften_flashes = \"bright\" is not true or false; using false"},
        {"[controls]\nstick_dead_zone = 80",
         "controls.stick_dead_zone = \"80\" is not a whole number from 5 to 70; using 25"},
        {"[controls]\nup = Up, Nowhere",
         "controls.up = \"Up, Nowhere\" is not one or two key names separated by commas; using Up, W"},
        {"[controls]\nshoot = A, B, C",
         "controls.shoot = \"A, B, C\" is not one or two key names separated by commas; using Space"},
        {"[controls]\npad_pause = turbo", "controls.pad_pause = \"turbo\" is not one or two pad buttons "
                                          "separated by commas (a, b, x, y, start, "
                                          "dpup...); using start"},
        {"[controls]\nshoot = W", "controls: a key or button bound twice, one the game keeps for itself, or "
                                  "Escape off pause; using the "
                                  "default controls"},
        {"[controls]\npause = P", "controls: a key or button bound twice, one the game keeps for itself, or "
                                  "Escape off pause; using the "
                                  "default controls"},
        {"[controls]\npad_shoot = b", "controls: a key or button bound twice, one the game keeps for itself, "
                                      "or Escape off pause; using the "
                                      "default controls"},
    };
    // The case's line follows good values for the same settings. A bad later value does not fall
    // back to the earlier good one but to the default: after volume = 12, volume = 101 gives 70,
    // not 12.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.line);
        // The other values, before and after the bad one, still count.
        SettingsFile::Parsed const parsed =
            SettingsFile::parse(std::string("[sound]\nvolume = 12\nmuted = true\n"
                                            "[window]\nsize = 640x360\n[controls]\ndown = S\n") +
                                c.line + "\n[window]\nfullscreen = true\n");
        std::string_view const line = c.line;
        Settings expected;
        // Music stays at 12 unless the line is about it. The plain volume resets both to 70, while
        // effects_volume = x contains the word volume but concerns effects alone, so music keeps
        // its 12. The next statement mirrors this for effects.
        expected.music_volume =
            line.find("volume") == line.npos || line.find("effects") != line.npos ? 12 : 70;
        expected.effects_volume =
            line.find("volume") == line.npos || line.find("music") != line.npos ? 12 : 70;
        // A bad binding gives the default for that action alone; a bad whole, every default.
        if (!c.problem.starts_with("controls:"))
            expected.bindings[Action::Down].keys = {SDLK_s};
        // The text sets muted before the case, so it stays true unless the case has its own bad
        // muted line, which brings back the default of false.
        expected.muted = std::string_view(c.line).find("muted") == std::string_view::npos;
        // The good fullscreen line comes after the case, so it counts even where the case held a
        // bad one. The bad one is still reported.
        expected.fullscreen = true;
        // A bad size leaves the window at its default, which is no size at all, although 640x360
        // was read earlier.
        if (std::string_view(c.line).find("size") == std::string_view::npos)
            expected.window = WindowSize{640, 360};
        EXPECT_EQ(parsed.settings, expected);
        EXPECT_EQ(parsed.problems, Lines{c.problem});
        // A bad value is no broken line. The two are kept apart because a broken line costs the
        // whole file, and a bad value just itself.
        EXPECT_EQ(parsed.broken_line, 0);
    }
}

TEST(SettingsTest, a_value_problem_is_one_line_and_the_next_save_mends_the_file) {
    TemporaryFolder const root;
    write_text(root / "settings.ini", "[sound]\nvolume = 300\nmuted = true\n");
    ErrorStream err;
    SettingsFile file(root.path(), err.file());
    // The message is the problem text from parse() with the game's name and the file's path put
    // before it.
    EXPECT_EQ(err.lines(), Lines{"vorlix: " + (root / "settings.ini").string() +
                                 ": sound.volume = \"300\" is not a whole number from 0 to 100; using 70"});
    Settings expected;
    expected.muted = true;
    EXPECT_EQ(file.settings(), expected);
    // Nothing was changed since reading, but what was read is not what the file says, so this save
    // does write. An older file without problems is left alone in the same situation.
    file.save(file.settings());
    EXPECT_EQ(read_text(root / "settings.ini"), SettingsFile::to_text(expected));
}

TEST(SettingsTest, a_file_that_is_not_ini_is_kept_aside_with_one_line_and_the_defaults_used) {
    TemporaryFolder const root;
    fs::path const path = root / "settings.ini";
    struct Case {
        std::string text;
        char const* problem;
    };
    // Each text but the last has a good volume of 20, which must not be used: a file that is not
    // INI is refused whole. The zero byte needs the explicit length of 34, as a string built from
    // the literal alone would end there. The 70,000 semicolons would pass as a comment, so size is
    // the only reason to refuse them.
    Case const cases[] = {
        {"[sound]\nvolume = 20\n[window\n", "line 3 is not INI"},
        {"[sound]\nvolume = 20\nloud\n", "line 3 is not INI"},
        {std::string("[sound]\nvolume = 20\0\nmuted = true\n", 34), "line 2 is not INI"},
        {std::string(70'000, ';'), "it is larger than 65536 bytes"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.problem);
        // The same path is used in each round, which works because the previous file has been
        // moved aside. The kept names must therefore differ from each other.
        write_text(path, c.text);
        ErrorStream err;
        SettingsFile file(root.path(), err.file());
        EXPECT_EQ(file.settings(), Settings{});
        Lines const lines = err.lines();
        // Stops the test here if there is not exactly one line, since the first is taken by index
        // below.
        ASSERT_EQ(lines.size(), 1u);
        // The name of the kept file is not known beforehand, so it is picked out of the message.
        // The groups are the path, the reason and the new path, in that order.
        std::smatch found;
        ASSERT_TRUE(
            std::regex_match(lines[0], found,
                             std::regex("vorlix: (.*) is not a settings file \\((.*)\\); kept aside as "
                                        "(.*); using the default settings")))
            << lines[0];
        EXPECT_EQ(found[1], path.string());
        EXPECT_EQ(found[2], c.problem);
        EXPECT_TRUE(found[3].str().starts_with(path.string() + ".broken-")) << found[3];
        // The player's text has to survive unchanged under the new name, zero byte included, so
        // that it can still be mended by hand.
        EXPECT_EQ(read_text(found[3].str()), c.text);
        EXPECT_FALSE(fs::exists(path));
    }
    // Every broken file is still there, none written over.
    EXPECT_EQ(root.names().size(), std::size(cases));
}

TEST(SettingsTest, a_file_that_cannot_be_read_is_left_alone) {
    TemporaryFolder const root;
    // A directory in the file's place makes reading fail whatever rights the user running the
    // tests has.
    fs::create_directory(root / "settings.ini");
    ErrorStream err;
    SettingsFile file(root.path(), err.file());
    // After a failed read, save must leave the disk alone, since what is there is unknown. The new
    // settings still hold in memory, and the single line expected below shows that save adds no
    // second message.
    file.save(changed());
    EXPECT_EQ(file.settings(), changed());
    EXPECT_EQ(err.lines(),
              Lines{"vorlix: cannot read settings from " + (root / "settings.ini").string() +
                    ": Is a directory; using the default settings and leaving the file as it is"});
    EXPECT_TRUE(fs::is_directory(root / "settings.ini"));
}

TEST(SettingsTest, a_place_that_cannot_be_written_gives_one_line_and_the_run_keeps_its_settings) {
    TemporaryFolder const root;
    std::string const saved = SettingsFile::to_text(Settings{});
    // The first function puts a good file in the folder, the second tries to save and returns what
    // was seen as one text, and the third compares that text with what the fault should lead to.
    testing::for_each_write_fault(
        root.path(), 20, [&](fs::path const& folder) { write_text(folder / "settings.ini", saved); },
        [](fs::path const& folder) {
            ErrorStream err;
            SettingsFile file(folder, err.file());
            Settings louder;
            louder.music_volume = 90;
            // Two different settings are saved, so both calls have something to write and both
            // fail. One message is expected, and the second settings must be those in memory.
            file.save(changed());
            file.save(louder);
            // Message, memory and file are joined into one text, so a single comparison covers all
            // three.
            return err.text() + (file.settings() == louder ? "kept\n" : "lost\n") +
                   read_text(folder / "settings.ini");
        },
        [&](testing::WriteFault const& fault, fs::path const& folder, std::string const& seen) {
            // Ending in the saved text shows that a failed write leaves the earlier file whole,
            // neither emptied nor half written.
            EXPECT_EQ(seen, "vorlix: cannot save settings to " + (folder / "settings.ini").string() + ": " +
                                fault.reason + "; keeping them for this run only\nkept\n" + saved);
        });
}

TEST(SettingsTest, a_folder_under_a_file_gives_one_line) {
    TemporaryFolder const root;
    auto const plain = root.file_in_the_way();
    ErrorStream err;
    // The parent is a plain file, so there can be no settings file below it. Opening says nothing,
    // as with a file that is not there, and the one line comes from the save.
    SettingsFile file(plain / "vorlix", err.file());
    file.save(changed());
    // Both paths are named: the file that was to be written, and the part of its folder that could
    // not be created.
    EXPECT_EQ(err.lines(), Lines{"vorlix: cannot save settings to " +
                                 (plain / "vorlix/settings.ini").string() + ": cannot create " +
                                 plain.string() + ": Not a directory; keeping them for this run only"});
}

} // namespace
} // namespace vorlix
