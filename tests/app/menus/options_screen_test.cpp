/*
 * Checks the options in two layers. The first tests drive an OptionsPanel directly: the panel
 * reads and changes settings through the callbacks of a FakeTarget, and the tests compare what
 * comes out with a default Settings edited by hand. The later tests run the whole game through
 * OptionsRun: they schedule taps, clicks and checks by frame number, then one launch call plays
 * them all. These follow the options screen opened from the start screen and from the pause, and
 * compare the session's settings with what was kept on disk.
 */
#include "app/menus/options_screen.h"

#include "game/fire.h"
#include "support/error_stream.h"
#include "support/gameplay.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vorlix {
namespace {

using Row = OptionsPanel::Row;

// The panel over settings of the test's own, recording what it asked.
struct FakeTarget {
    // Starts from the defaults, which the expected values below rest on: both volumes at 70, the
    // dead zone at 25.
    Settings settings;
    int changes = 0;
    // One entry a call, true when a wait for a key begins and false when it ends, so the order of
    // the calls can be checked too.
    std::vector<bool> captures;
    int backs = 0;

    // The callbacks hold `this`, so the fake has to outlive the panel and stay where it is; the
    // tests declare it first for that reason.
    OptionsPanel::Target target() {
        return {
            .settings = [this] { return settings; },
            .change =
                [this](Settings const& changed) {
                    // Kept before counting, so that the next read through `settings` sees the
                    // change, as a second press in the same test needs.
                    settings = changed;
                    ++changes;
                },
            .capture = [this](bool on) { captures.push_back(on); },
            .back = [this] { ++backs; },
        };
    }
};

// Each row and what Left, Right and Enter (or a click) do to the settings.
TEST(OptionsPanelTest, each_row_changes_its_own_setting) {
    enum class Do { Left, Right, Press, PressAndYes };
    struct Case {
        char const* name;
        Row row;
        Do action;
        // `before` edits the settings the panel starts from, `after` edits a fresh default
        // Settings. `after` doesn't build on `before`: a value that has to survive the action is
        // written in both.
        std::function<void(Settings&)> before;
        std::function<void(Settings&)> after;
    };
    // As `before` it starts from the defaults; as `after` it expects the defaults, which is how
    // "unmute by Left" says that muted is false again.
    auto const none = [](Settings&) {};
    // Volumes move to the next multiple of 10 and stop at 0 and 100: from 75, Right gives 80 and
    // Left gives 70, not 85 and 65. The dead zone moves by 5 and stops at 5 and 70.
    Case const cases[] = {
        {"music up", Row::MusicVolume, Do::Right, none, [](Settings& s) { s.music_volume = 80; }},
        {"music down", Row::MusicVolume, Do::Left, none, [](Settings& s) { s.music_volume = 60; }},
        {"music at the top", Row::MusicVolume, Do::Right, [](Settings& s) { s.music_volume = 100; },
         [](Settings& s) { s.music_volume = 100; }},
        {"music at the bottom", Row::MusicVolume, Do::Left, [](Settings& s) { s.music_volume = 0; },
         [](Settings& s) { s.music_volume = 0; }},
        {"music between steps, up", Row::MusicVolume, Do::Right, [](Settings& s) { s.music_volume = 75; },
         [](Settings& s) { s.music_volume = 80; }},
        {"music between steps, down", Row::MusicVolume, Do::Left, [](Settings& s) { s.music_volume = 75; },
         [](Settings& s) { s.music_volume = 70; }},
        {"effects down", Row::EffectsVolume, Do::Left, none, [](Settings& s) { s.effects_volume = 60; }},
        {"effects up", Row::EffectsVolume, Do::Right, none, [](Settings& s) { s.effects_volume = 80; }},
        {"mute by Enter", Row::Muted, Do::Press, none, [](Settings& s) { s.muted = true; }},
        {"unmute by Left", Row::Muted, Do::Left, [](Settings& s) { s.muted = true; }, none},
        {"fullscreen", Row::Fullscreen, Do::Press, none, [](Settings& s) { s.fullscreen = true; }},
        {"fullscreen by Right", Row::Fullscreen, Do::Right, none, [](Settings& s) { s.fullscreen = true; }},
        {"soft flashes", Row::SoftenFlashes, Do::Press, none, [](Settings& s) { s.soften_flashes = true; }},
        {"dead zone up", Row::DeadZone, Do::Right, none, [](Settings& s) { s.dead_zone = 30; }},
        {"dead zone down", Row::DeadZone, Do::Left, none, [](Settings& s) { s.dead_zone = 20; }},
        {"dead zone at the bottom", Row::DeadZone, Do::Left, [](Settings& s) { s.dead_zone = 5; },
         [](Settings& s) { s.dead_zone = 5; }},
        {"dead zone at the top", Row::DeadZone, Do::Right, [](Settings& s) { s.dead_zone = 70; },
         [](Settings& s) { s.dead_zone = 70; }},
        {"defaults, the window's mode aside", Row::Defaults, Do::PressAndYes,
         [](Settings& s) {
             // Each value here differs from its default, so a reset that forgot one of these
             // fields would show in the comparison.
             s.music_volume = 10;
             s.effects_volume = 20;
             s.muted = true;
             s.soften_flashes = true;
             s.dead_zone = 40;
             s.fullscreen = true;
             s.window = WindowSize{800, 450};
             s.bindings.bind(Action::Up, SDLK_DOWN);
         },
         [](Settings& s) {
             // The expected settings begin as defaults, so the two fields that a reset leaves
             // alone have to be set again here.
             s.fullscreen = true;
             s.window = WindowSize{800, 450};
         }},
        // Left and Right leave a button alone.
        {"Right on a binding", Row::BindShoot, Do::Right, none, none},
        {"Right on RETOUR", Row::Back, Do::Right, none, none},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        FakeTarget fake;
        test.before(fake.settings);
        OptionsPanel panel(fake.target());
        switch (test.action) {
        case Do::Left:
            panel.adjust(test.row, -1);
            break;
        case Do::Right:
            panel.adjust(test.row, 1);
            break;
        case Do::Press:
            panel.press(test.row);
            break;
        case Do::PressAndYes:
            panel.press(test.row);
            // The press merely opens the question; without this answer the settings would still be
            // those of `before`.
            panel.answer(true);
            break;
        }
        Settings expected;
        test.after(expected);
        // Compares the whole Settings, not just the row's own field, so an action that also
        // touched another setting fails.
        EXPECT_EQ(fake.settings, expected);
        EXPECT_EQ(fake.backs, 0);
        // Catches a Right on a binding's row that would start waiting for a key.
        EXPECT_EQ(panel.capturing(), std::nullopt);
    }
}

// PAR DÉFAUT asks first; only a yes puts everything back.
TEST(OptionsPanelTest, par_defaut_asks_before_it_puts_everything_back) {
    enum class Then { Yes, No, Escape, PadB, OtherRow, Enter };
    struct Case {
        char const* name;
        Then then;
        // `reset` is what holds right after the answer, `still_asking` whether the question is
        // then still open. Both matter again for the late answer at the end of the loop.
        bool reset;
        bool still_asking;
    };
    Case const cases[] = {
        {"OUI", Then::Yes, true, false},
        {"NON", Then::No, false, false},
        {"Escape is no", Then::Escape, false, false},
        {"the pad's B is no", Then::PadB, false, false},
        {"another row drops the question", Then::OtherRow, false, false},
        {"a key that answers nothing", Then::Enter, false, true},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        FakeTarget fake;
        // 10 is away from the default of 70, so the volume tells whether the reset took place.
        fake.settings.music_volume = 10;
        fake.settings.fullscreen = true;
        OptionsPanel panel(fake.target());
        panel.press(Row::Defaults);
        EXPECT_TRUE(panel.confirming());
        EXPECT_EQ(fake.changes, 0) << "asked, not done";
        switch (test.then) {
        case Then::Yes:
            panel.answer(true);
            break;
        case Then::No:
            panel.answer(false);
            break;
        case Then::Escape:
            EXPECT_TRUE(panel.take_event(Event::key_press(SDLK_ESCAPE)));
            break;
        case Then::PadB:
            // While the question is open the pad's B is given as `back_key`. The test of the
            // bindings gives it as `pad_button_key` instead, since there the panel is waiting for
            // a control.
            EXPECT_TRUE(panel.take_event(Event::key_press(back_key)));
            break;
        case Then::OtherRow:
            // Pressing a row other than the question's own closes the question without a reset;
            // the mute may change here, so the checks below look at the volume.
            panel.press(Row::Muted);
            break;
        case Then::Enter:
            // The panel returns false for an event it doesn't use, which leaves Enter to the
            // screen, where it presses the answer that has the focus.
            EXPECT_FALSE(panel.take_event(Event::key_press(SDLK_RETURN))) << "the screen's to press";
            break;
        }
        EXPECT_EQ(panel.confirming(), test.still_asking);
        EXPECT_EQ(fake.settings.music_volume, test.reset ? Settings{}.music_volume : 10);
        EXPECT_TRUE(fake.settings.fullscreen) << "the window's mode stays";
        // A late answer does nothing.
        panel.answer(true);
        // After NON the question is closed, so this yes leaves 10. After Enter it is still open,
        // so the yes is on time and gives 70. After OUI the volume is 70 already and stays there.
        EXPECT_EQ(fake.settings.music_volume, test.reset || test.still_asking ? Settings{}.music_volume : 10);
    }
}

TEST(OptionsPanelTest, retour_goes_back) {
    FakeTarget fake;
    OptionsPanel panel(fake.target());
    panel.press(Row::Back);
    EXPECT_EQ(fake.backs, 1);
    // Changes are handed over as they are made, so going back has nothing left to hand over.
    EXPECT_EQ(fake.changes, 0);
}

// Enter on a control's row, then the control: bound, swapped (and said so), refused (and
// said so), or given up.
TEST(OptionsPanelTest, a_row_of_controls_binds_the_next_key_or_button) {
    struct Case {
        char const* name;
        Row row;
        // A pad's button travels as a Key as well, made by `pad_button_key`, so one field serves
        // both kinds of control.
        Key pressed;
        std::function<void(Bindings&)> after;
        // The words expected on the row afterwards, or nothing when the binding went through
        // plainly or the wait was given up.
        std::optional<std::string> notice;
    };
    auto const none = [](Bindings&) {};
    Case const cases[] = {
        {"a free key", Row::BindShoot, SDLK_j,
         [](Bindings& b) {
             // A free key goes in front of those the action has: {SPACE} becomes {J, SPACE}.
             b[Action::Shoot].keys = {SDLK_j, SDLK_SPACE};
         },
         std::nullopt},
        {"another action's key swaps", Row::BindUp, SDLK_s,
         [](Bindings& b) {
             // A taken key trades places with the first key of the row's action. Up has {UP, W}
             // and Down {DOWN, S}: S takes UP's place and UP takes S's, so neither action loses a
             // key and W stays.
             b[Action::Up].keys = {SDLK_s, SDLK_w};
             b[Action::Down].keys = {SDLK_DOWN, SDLK_UP};
         },
         "ÉCHANGÉE AVEC DESCENDRE"},
        {"a pad's button", Row::BindShoot, pad_button_key(SDL_CONTROLLER_BUTTON_Y),
         [](Bindings& b) {
             b[Action::Shoot].buttons = {SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_A};
         },
         std::nullopt},
        {"another action's button swaps", Row::BindPause, pad_button_key(SDL_CONTROLLER_BUTTON_A),
         [](Bindings& b) {
             // Buttons trade in the same way: Pause gives START to Shoot and gets A, so both still
             // have one button.
             b[Action::Pause].buttons = {SDL_CONTROLLER_BUTTON_A};
             b[Action::Shoot].buttons = {SDL_CONTROLLER_BUTTON_START};
         },
         "ÉCHANGÉE AVEC TIRER"},
        {"M stays the mute", Row::BindShoot, SDLK_m, none, "REFUSÉE"},
        {"a key the file cannot hold", Row::BindShoot, SDLK_SEMICOLON, none, "REFUSÉE"},
        {"the pad's X stays Enter", Row::BindUp, pad_button_key(SDL_CONTROLLER_BUTTON_X), none, "REFUSÉE"},
        {"Escape gives up", Row::BindShoot, SDLK_ESCAPE, none, std::nullopt},
        {"the pad's B gives up", Row::BindShoot, pad_button_key(SDL_CONTROLLER_BUTTON_B), none, std::nullopt},
        {"Escape on pause stays", Row::BindPause, SDLK_ESCAPE, none, std::nullopt},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        FakeTarget fake;
        OptionsPanel panel(fake.target());
        panel.press(test.row);
        // Stops the case here if no wait began, because the checks that follow would say nothing
        // about binding.
        ASSERT_EQ(panel.capturing(), OptionsPanel::action_of(test.row));
        EXPECT_EQ(panel.value(test.row, std::nullopt), "TOUCHE OU BOUTON ?");
        // The Enter that opened the wait is still held down at that moment. Its release must
        // neither be bound nor end the wait, or the player could never choose a key.
        EXPECT_FALSE(panel.take_event(Event::key_release(SDLK_RETURN))) << "the release of Enter passes";
        EXPECT_TRUE(panel.take_event(Event::key_press(test.pressed)));
        EXPECT_EQ(panel.capturing(), std::nullopt);
        // Exactly one start and one end, for refused and abandoned waits too. A missing false
        // would leave the window in its capturing state.
        EXPECT_EQ(fake.captures, (std::vector<bool>{true, false})) << "the window's table is back";
        Settings expected;
        test.after(expected.bindings);
        EXPECT_EQ(fake.settings, expected);
        // Compares the words alone, as an optional, so that "no notice" and "a notice" go through
        // one check; the row is checked apart.
        EXPECT_EQ(panel.notice() ? std::optional(panel.notice()->words) : std::nullopt, test.notice);
        if (panel.notice()) {
            EXPECT_EQ(panel.notice()->row, test.row);
        }
        // Not waiting any more, the panel takes nothing.
        EXPECT_FALSE(panel.take_event(Event::key_press(SDLK_k)));
    }
}

TEST(OptionsPanelTest, rows_show_their_values_in_the_players_words) {
    FakeTarget fake;
    fake.settings.muted = true;
    fake.settings.dead_zone = 35;
    OptionsPanel panel(fake.target());
    EXPECT_EQ(panel.value(Row::MusicVolume, std::nullopt), "70");
    EXPECT_EQ(panel.value(Row::Muted, std::nullopt), "OUI");
    EXPECT_EQ(panel.value(Row::Fullscreen, std::nullopt), "NON");
    EXPECT_EQ(panel.value(Row::DeadZone, std::nullopt), "35 %");
    // Keys come first, then the buttons after the slash. With no type of pad given, the button is
    // named as on the pad with an A; for a PS4 pad the same button reads CROIX.
    EXPECT_EQ(panel.value(Row::BindUp, std::nullopt), "HAUT, W  /  ↑");
    EXPECT_EQ(panel.value(Row::BindShoot, SDL_CONTROLLER_TYPE_PS4), "ESPACE  /  CROIX");
    // Edits the fake after the panel was built: the panel reads the settings at each call of
    // `value`, and an empty list of keys shows as a dash.
    fake.settings.bindings[Action::Shoot].keys.clear();
    EXPECT_EQ(panel.value(Row::BindShoot, std::nullopt), "—  /  A");
}

// A run kept on disk with the menus on: the start screen and the pause have OPTIONS.
struct ConfigFolder {
    // Held in a base class of their own so that they exist before the fixture's constructor is
    // handed the folder's path and the error file.
    testing::TemporaryFolder config;
    testing::ErrorStream errors;
};

// The order of the bases matters: C++ builds them as listed and destroys them in reverse, so the
// folder and the error stream are there before GameplayFixture and outlast it.
class OptionsRun : public ConfigFolder, public testing::GameplayFixture {
public:
    OptionsRun() : GameplayFixture(SessionOptions{.errors = errors.file(), .config_folder = config.path()}) {
        // Draws that reach the fallback give their lower bound, so chance doesn't make one run
        // differ from the next.
        random().set_fallback([](int low, int) { return low; });
    }
    // GoogleTest leaves TestBody pure virtual. An empty one lets a test create OptionsRun as a
    // plain local object, even two in turn as the comparison of keys and clicks does.
    void TestBody() override {}

    // Null whenever another menu, or none, is on top; the tests use that to see that the screen is
    // closed.
    OptionsScreen* options() { return dynamic_cast<OptionsScreen*>(session().menus()->top()); }
    // The centre of the screen's item `index`, clicked in the next frame.
    void click_item_next(int frame, std::size_t index) {
        // The item's area is looked up when the frame comes, because the screen doesn't exist yet
        // while the test is scheduling. The click then lands one frame later. Frame and index are
        // copied, since this call has long returned by then.
        at_frame(frame, [this, frame, index] {
            ASSERT_NE(options(), nullptr);
            Rect const area = options()->items().at(index).area;
            click(frame + 1, area.x + area.w / 2, area.y + area.h / 2);
        });
    }
    // Plays what was scheduled, so it comes after all the taps, clicks and checks, and `frames`
    // has to be greater than the last frame they use.
    void launch_with_menus(int frames) { launch(frames, {.feedback = false, .menus = true}); }

    using GameplayFixture::at_frame;
    using GameplayFixture::click;
    using GameplayFixture::hold_key;
    using GameplayFixture::session;
    using GameplayFixture::tap_key;
};

// Where the start screen puts OPTIONS, x from 475 to 805 and y from 640 to 696. It is written out
// here, so it has to follow if that layout moves.
constexpr Rect options_on_start{475, 640, 330, 56};

// The whole screen gone through twice, once by keys and once by clicks: after each step,
// the same settings. A row is one stop of the focus: Left and Right move a slider, a click
// on its − or + does the same. A control's row is followed by the key it binds.
TEST(OptionsScreenTest, a_key_press_and_a_click_on_each_item_do_the_same) {
    // Where a click lands: on the row (or answer) `item`, on the part `step` of a slider.
    struct Target {
        std::size_t item;
        // For a slider, 0 is the − and 1 the +; without it the click goes to the middle of the
        // item.
        std::optional<std::size_t> step = std::nullopt;
    };
    struct Step {
        char const* name;
        std::vector<Key> keys;
        std::vector<Target> clicks;
        // Tapped in the run by clicks as well, since a binding needs a key however its row was
        // pressed.
        std::optional<Key> then = std::nullopt;
    };
    // Works because the screen lists its items in the order of the Row values, one each.
    auto const row = [](Row r) { return static_cast<std::size_t>(r); };
    // The steps form one continuous run: each starts from the focus and settings the last one
    // left. That is why "effects up" needs no Down, and why the checks after the loop go by
    // position. Adding or moving a step shifts them.
    std::vector<Step> const steps{
        {"music down", {SDLK_LEFT}, {{row(Row::MusicVolume), 0}}},
        {"music up", {SDLK_RIGHT}, {{row(Row::MusicVolume), 1}}},
        {"effects down", {SDLK_DOWN, SDLK_LEFT}, {{row(Row::EffectsVolume), 0}}},
        {"effects up", {SDLK_RIGHT}, {{row(Row::EffectsVolume), 1}}},
        {"mute", {SDLK_DOWN, SDLK_RETURN}, {{row(Row::Muted)}}},
        {"fullscreen", {SDLK_DOWN, SDLK_RETURN}, {{row(Row::Fullscreen)}}},
        {"soft flashes", {SDLK_DOWN, SDLK_RETURN}, {{row(Row::SoftenFlashes)}}},
        {"dead zone down", {SDLK_DOWN, SDLK_LEFT}, {{row(Row::DeadZone), 0}}},
        {"bind up", {SDLK_DOWN, SDLK_RETURN}, {{row(Row::BindUp)}}, SDLK_j},
        {"bind down", {SDLK_DOWN, SDLK_RETURN}, {{row(Row::BindDown)}}, SDLK_k},
        {"bind shoot", {SDLK_DOWN, SDLK_RETURN}, {{row(Row::BindShoot)}}, SDLK_l},
        {"M refused for pause", {SDLK_DOWN, SDLK_RETURN}, {{row(Row::BindPause)}}, SDLK_m},
        // Asked with the focus on NON: Enter says no. The answers: OUI, NON.
        {"defaults asked, then no", {SDLK_DOWN, SDLK_RETURN, SDLK_RETURN}, {{row(Row::Defaults)}, {1}}},
        {"asked again", {SDLK_RETURN}, {{row(Row::Defaults)}}},
        {"yes", {SDLK_LEFT, SDLK_RETURN}, {{0}}},
        {"RETOUR", {SDLK_DOWN, SDLK_RETURN}, {{row(Row::Back)}}},
    };
    // Within a step, keys go in at +0 to +2, clicks land at +1 and +3, the bound key at +5, and
    // the settings are read at +6. A longer step would run into the next one.
    constexpr int frames_a_step = 8;
    std::vector<Settings> by_keys;
    std::vector<Settings> by_clicks;
    std::vector<bool> asking_by_keys;
    std::vector<bool> asking_by_clicks;
    for (bool const keys : {true, false}) {
        SCOPED_TRACE(keys ? "keys" : "clicks");
        auto& seen = keys ? by_keys : by_clicks;
        auto& asking = keys ? asking_by_keys : asking_by_clicks;
        OptionsRun run;
        if (keys) {
            // On the start screen two Downs bring the focus to OPTIONS; a single one is enough on
            // the pause.
            run.tap_key(2, SDLK_DOWN);
            run.tap_key(3, SDLK_DOWN);
            run.tap_key(4, SDLK_RETURN);
        } else {
            run.click(2, options_on_start.x + 10, options_on_start.y + 10);
        }
        int const first = 8;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            auto const& step = steps[i];
            int const at = first + frames_a_step * static_cast<int>(i);
            if (keys) {
                for (std::size_t k = 0; k < step.keys.size(); ++k)
                    run.tap_key(at + static_cast<int>(k), step.keys[k]);
            } else {
                for (std::size_t c = 0; c < step.clicks.size(); ++c) {
                    // Two frames apart, so that the second target is looked up after the first
                    // click has landed. For "defaults asked, then no" the items are by then the
                    // answers, and item 1 is NON.
                    int const when = at + 2 * static_cast<int>(c);
                    run.at_frame(when, [&run, when, target = step.clicks[c]] {
                        ASSERT_NE(run.options(), nullptr);
                        auto const item = run.options()->items().at(target.item);
                        Rect const area = target.step ? item.steps.at(*target.step).area : item.area;
                        run.click(when + 1, area.x + area.w / 2, area.y + area.h / 2);
                    });
                }
            }
            // Late enough that the wait has been opened by either way of pressing the row.
            if (step.then)
                run.tap_key(at + 5, *step.then);
            run.at_frame(at + 6, [&run, &seen, &asking] {
                seen.push_back(run.session().settings());
                // After RETOUR there is no screen left to ask, which counts as not asking.
                asking.push_back(run.options() && run.options()->panel().confirming());
            });
        }
        // With 16 steps this is frame 8 + 128 - 1 = 135, the last of the 136 frames launched
        // below.
        run.at_frame(first + frames_a_step * static_cast<int>(steps.size()) - 1,
                     [&run] { EXPECT_EQ(run.options(), nullptr) << "RETOUR closed it"; });
        run.launch_with_menus(first + frames_a_step * static_cast<int>(steps.size()));
        // Reads the folder again with a new SettingsFile, so it compares what reached the disk and
        // not what the session has in memory.
        EXPECT_EQ(SettingsFile(run.config.path(), run.errors.file()).settings(), seen.back()) << "kept";
        EXPECT_EQ(run.errors.text(), "");
    }
    ASSERT_EQ(by_keys.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(by_keys[i], by_clicks[i]) << steps[i].name;
    // What the steps did, in order.
    EXPECT_EQ(by_keys[0].music_volume, 60);
    EXPECT_EQ(by_keys[1].music_volume, 70);
    EXPECT_EQ(by_keys[2].effects_volume, 60) << "Down went to the next row";
    EXPECT_EQ(by_keys[3].effects_volume, 70);
    EXPECT_TRUE(by_keys[4].muted);
    EXPECT_TRUE(by_keys[5].fullscreen);
    EXPECT_TRUE(by_keys[6].soften_flashes);
    EXPECT_EQ(by_keys[7].dead_zone, 20);
    // An action keeps at most two keys. Up has {UP, W}; J is free, so it goes in front and W drops
    // off the end. In a swap W would have stayed.
    EXPECT_EQ(by_keys[8].bindings[Action::Up].keys, (std::vector<Key>{SDLK_j, SDLK_UP}));
    EXPECT_EQ(by_keys[9].bindings[Action::Down].keys, (std::vector<Key>{SDLK_k, SDLK_DOWN}));
    EXPECT_EQ(by_keys[10].bindings[Action::Shoot].keys, (std::vector<Key>{SDLK_l, SDLK_SPACE}));
    EXPECT_EQ(by_keys[11].bindings, by_keys[10].bindings) << "M is refused";
    EXPECT_EQ(by_keys[12], by_keys[11]) << "no changes nothing";
    EXPECT_EQ(by_keys[13], by_keys[11]) << "asking changes nothing";
    // An open question leaves the settings as they are, so comparing settings alone wouldn't show
    // a click that failed to open it.
    EXPECT_EQ(asking_by_clicks, asking_by_keys);
    EXPECT_EQ(asking_by_keys, (std::vector<bool>{false, false, false, false, false, false, false, false,
                                                 false, false, false, false, false, true, false, false}));
    Settings defaults;
    // The fullscreen step turned this on, and a yes to the defaults leaves the window's mode
    // alone; all the rest is back.
    defaults.fullscreen = true;
    EXPECT_EQ(by_keys[14], defaults);
}

// From the pause too; Escape on the screen goes back to the pause, whose game is still
// paused and plays on after Escape.
TEST(OptionsScreenTest, the_pause_opens_the_options_and_escape_comes_back) {
    OptionsRun run;
    // Starts play from the start screen, so that the Escape at frame 6 has a game to pause.
    run.click(2, 640, 360);
    run.tap_key(6, SDLK_ESCAPE);
    // JOUER's place holds nothing on the pause: Down shows the focus on OPTIONS.
    run.tap_key(8, SDLK_DOWN);
    run.tap_key(9, SDLK_RETURN);
    run.at_frame(10, [&] {
        ASSERT_NE(run.options(), nullptr);
        EXPECT_EQ(run.session().game().time_factor, 0) << "still paused";
    });
    // The focus starts on the music row, so Right takes 70 to 80. That the change is still there
    // after Escape shows that leaving this way undoes nothing.
    run.tap_key(11, SDLK_RIGHT);
    run.tap_key(12, SDLK_ESCAPE);
    run.at_frame(13, [&] {
        EXPECT_EQ(run.options(), nullptr);
        EXPECT_EQ(run.session().game().time_factor, 0) << "the screen's Escape is not the pause's";
        EXPECT_EQ(run.session().settings().music_volume, 80);
    });
    // The second Escape reaches the pause, now on top again, and lets the game's time run.
    run.tap_key(14, SDLK_ESCAPE);
    run.at_frame(15, [&] { EXPECT_NE(run.session().game().time_factor, 0); });
    run.launch_with_menus(16);
}

// The screen's binding holds at once: the next key press means its action. Escape cancels
// a wait without pausing or leaving the screen.
TEST(OptionsScreenTest, a_binding_is_told_on_its_row_and_escape_only_gives_up_the_wait) {
    OptionsRun run;
    run.click(2, options_on_start.x + 10, options_on_start.y + 10);
    // One item a row.
    auto const up_item = static_cast<std::size_t>(Row::BindUp);
    run.click_item_next(5, up_item);
    // S belongs to Down by default. During the wait it is taken as the new key for Up, so it
    // doesn't act as Down.
    run.tap_key(8, SDLK_s);
    run.at_frame(9, [&] {
        ASSERT_NE(run.options(), nullptr);
        auto const& notice = run.options()->panel().notice();
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->words, "ÉCHANGÉE AVEC DESCENDRE");
        EXPECT_EQ(run.session().settings().bindings[Action::Down].keys,
                  (std::vector<Key>{SDLK_DOWN, SDLK_UP}));
    });
    // Opens a second wait on the same row, with its click at frame 11, so the Escape at 13 has
    // something to cancel.
    run.click_item_next(10, up_item);
    run.tap_key(13, SDLK_ESCAPE);
    run.at_frame(14, [&] {
        ASSERT_NE(run.options(), nullptr) << "Escape gave up the wait, not the screen";
        EXPECT_EQ(run.options()->panel().capturing(), std::nullopt);
        // Still the result of the first binding: giving up the second wait neither changes nor
        // undoes it.
        EXPECT_EQ(run.session().settings().bindings[Action::Up].keys, (std::vector<Key>{SDLK_s, SDLK_w}));
    });
    run.launch_with_menus(15);
    // The swap has to be in the file for both actions, so all the bindings are compared after the
    // run.
    EXPECT_EQ(SettingsFile::parse(testing::read_text(run.config / "settings.ini")).settings.bindings,
              run.session().settings().bindings);
}

} // namespace
} // namespace vorlix
