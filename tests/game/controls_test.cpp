/*
 * Checks how keyboard and pad controls become the keys that the game's rules read, and how the
 * player can rebind them. Bind changes a set of bindings and reports the outcome, valid judges a
 * whole set, and controls_for turns a set into the InputMap that key_for searches. The rebinding
 * tests start from default_bindings, so a change to the defaults also changes many expected values
 * here.
 */
#include "game/controls.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <variant>

namespace vorlix {
namespace {

using C = Control;

// Every control the game binds by default, and some it leaves alone.
TEST(ControlsTest, the_default_controls_hold_the_keys_the_rules_read) {
    struct Case {
        char const* name;
        Control control;
        // Empty means that key_for finds nothing for the control.
        std::optional<Key> key;
    };
    // Several controls lead to one key: W, stick up and D-pad up all give SDLK_UP, so the rules
    // have a single key to read for it. The number after an axis is its direction; SDL counts a
    // stick's y downwards, so -1 is up.
    Case const cases[] = {
        {"Up arrow", C::key(SDLK_UP), SDLK_UP},
        {"W", C::key(SDLK_w), SDLK_UP},
        {"stick up", C::pad_axis(SDL_CONTROLLER_AXIS_LEFTY, -1), SDLK_UP},
        {"D-pad up", C::pad_button(SDL_CONTROLLER_BUTTON_DPAD_UP), SDLK_UP},
        {"Down arrow", C::key(SDLK_DOWN), SDLK_DOWN},
        {"S", C::key(SDLK_s), SDLK_DOWN},
        {"stick down", C::pad_axis(SDL_CONTROLLER_AXIS_LEFTY, 1), SDLK_DOWN},
        {"D-pad down", C::pad_button(SDL_CONTROLLER_BUTTON_DPAD_DOWN), SDLK_DOWN},
        {"Space", C::key(SDLK_SPACE), SDLK_SPACE},
        {"A", C::pad_button(SDL_CONTROLLER_BUTTON_A), SDLK_SPACE},
        {"right trigger", C::pad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1), SDLK_SPACE},
        {"Escape", C::key(SDLK_ESCAPE), SDLK_ESCAPE},
        {"Start", C::pad_button(SDL_CONTROLLER_BUTTON_START), SDLK_ESCAPE},
        {"B", C::pad_button(SDL_CONTROLLER_BUTTON_B), back_key},
        // The menus' controls.
        {"X", C::pad_button(SDL_CONTROLLER_BUTTON_X), SDLK_RETURN},
        {"D-pad left", C::pad_button(SDL_CONTROLLER_BUTTON_DPAD_LEFT), SDLK_LEFT},
        {"stick right", C::pad_axis(SDL_CONTROLLER_AXIS_LEFTX, 1), SDLK_RIGHT},
        // M (mute), F11 and the rest go to the game as they come; these pad controls send
        // nothing.
        {"M", C::key(SDLK_m), std::nullopt},
        {"Z", C::key(SDLK_z), std::nullopt},
        {"Y", C::pad_button(SDL_CONTROLLER_BUTTON_Y), std::nullopt},
        {"left trigger", C::pad_axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1), std::nullopt},
    };
    InputMap const map = default_controls();
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(map.key_for(test.control), test.key);
    }
}

using K = Bindings::Outcome::Kind;

// Each bind from the defaults: what it answers and what each action holds after it.
TEST(ControlsTest, binding_a_control_puts_it_first_swaps_with_its_owner_or_is_refused) {
    struct Case {
        char const* name;
        Action action;
        std::variant<Key, SDL_GameControllerButton> control;
        K kind;
        // The action that the control was taken from in a swap; empty when the bind is Bound or
        // Refused.
        std::optional<Action> other;
        // Only the actions that change.
        std::vector<std::pair<Action, ActionControls>> after;
    };
    using enum Action;
    Case const cases[] = {
        {"a free key comes first and the last is dropped",
         Up,
         SDLK_i,
         K::Bound,
         {},
         {{Up, {{SDLK_i, SDLK_UP}, {SDL_CONTROLLER_BUTTON_DPAD_UP}}}}},
        {"a free key joins a lone one",
         Shoot,
         SDLK_j,
         K::Bound,
         {},
         {{Shoot, {{SDLK_j, SDLK_SPACE}, {SDL_CONTROLLER_BUTTON_A}}}}},
        {"another action's key swaps with this one's first",
         Up,
         SDLK_s,
         K::Swapped,
         Down,
         {{Up, {{SDLK_s, SDLK_w}, {SDL_CONTROLLER_BUTTON_DPAD_UP}}},
          {Down, {{SDLK_DOWN, SDLK_UP}, {SDL_CONTROLLER_BUTTON_DPAD_DOWN}}}}},
        {"a key of its own only comes first",
         Up,
         SDLK_w,
         K::Bound,
         {},
         {{Up, {{SDLK_w, SDLK_UP}, {SDL_CONTROLLER_BUTTON_DPAD_UP}}}}},
        {"pause keeps Escape first",
         Pause,
         SDLK_p,
         K::Bound,
         {},
         {{Pause, {{SDLK_ESCAPE, SDLK_p}, {SDL_CONTROLLER_BUTTON_START}}}}},
        {"pause takes a key without one to give back",
         Pause,
         SDLK_w,
         K::Swapped,
         Up,
         {{Pause, {{SDLK_ESCAPE, SDLK_w}, {SDL_CONTROLLER_BUTTON_START}}},
          {Up, {{SDLK_UP}, {SDL_CONTROLLER_BUTTON_DPAD_UP}}}}},
        {"but not an action's last key", Pause, SDLK_SPACE, K::Refused, {}, {}},
        {"Escape stays with pause", Shoot, SDLK_ESCAPE, K::Refused, {}, {}},
        {"Escape on pause changes nothing", Pause, SDLK_ESCAPE, K::Bound, {}, {}},
        {"M stays the mute", Shoot, SDLK_m, K::Refused, {}, {}},
        {"Enter stays the menus'", Down, SDLK_RETURN, K::Refused, {}, {}},
        {"Left stays the menus'", Up, SDLK_LEFT, K::Refused, {}, {}},
        {"a free button comes first",
         Shoot,
         SDL_CONTROLLER_BUTTON_Y,
         K::Bound,
         {},
         {{Shoot, {{SDLK_SPACE}, {SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_A}}}}},
        {"another action's button swaps",
         Shoot,
         SDL_CONTROLLER_BUTTON_START,
         K::Swapped,
         Pause,
         {{Shoot, {{SDLK_SPACE}, {SDL_CONTROLLER_BUTTON_START}}},
          {Pause, {{SDLK_ESCAPE}, {SDL_CONTROLLER_BUTTON_A}}}}},
        {"B stays the back button", Shoot, SDL_CONTROLLER_BUTTON_B, K::Refused, {}, {}},
        {"X stays the menus' Enter", Up, SDL_CONTROLLER_BUTTON_X, K::Refused, {}, {}},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        Bindings bindings = default_bindings();
        // std::visit passes the control on with its own type, so bind can tell a key from a
        // button.
        auto const outcome =
            std::visit([&](auto control) { return bindings.bind(test.action, control); }, test.control);
        EXPECT_EQ(outcome.kind, test.kind);
        EXPECT_EQ(outcome.other, test.other);
        // The whole set is compared, so a change that leaks into an action the case does not list
        // fails too. For a refused bind it proves that nothing moved.
        Bindings expected = default_bindings();
        for (auto const& [action, controls] : test.after)
            expected[action] = controls;
        EXPECT_EQ(bindings, expected);
        EXPECT_TRUE(bindings.valid());
    }
}

TEST(ControlsTest, a_third_control_pushes_out_the_oldest) {
    Bindings bindings = default_bindings();
    // Shoot goes from Space to J, Space and then to K, J. Space then belongs to no action.
    bindings.bind(Action::Shoot, SDLK_j);
    bindings.bind(Action::Shoot, SDLK_k);
    EXPECT_EQ(bindings[Action::Shoot].keys, (std::vector<Key>{SDLK_k, SDLK_j}));
    EXPECT_EQ(bindings.action_of(SDLK_SPACE), std::nullopt);
    // Swapping back and forth gives back what was there.
    bindings = default_bindings();
    // The first bind gives Up the keys Down, W and Down the keys Up, S. The second swaps the same
    // two back into their places, so even the order matches the defaults.
    bindings.bind(Action::Up, SDLK_DOWN);
    bindings.bind(Action::Up, SDLK_UP);
    EXPECT_EQ(bindings, default_bindings());
}

TEST(ControlsTest, bindings_are_valid_only_with_escape_on_pause_and_each_control_once) {
    EXPECT_TRUE(default_bindings().valid());
    struct Case {
        char const* name;
        std::function<void(Bindings&)> change;
    };
    Case const cases[] = {
        {"Escape taken off pause", [](Bindings& b) { b[Action::Pause].keys = {SDLK_p}; }},
        {"Escape second",
         [](Bindings& b) {
             // Pause may hold both keys, so here the order alone makes the set invalid.
             b[Action::Pause].keys = {SDLK_p, SDLK_ESCAPE};
         }},
        {"Escape elsewhere", [](Bindings& b) { b[Action::Shoot].keys = {SDLK_ESCAPE}; }},
        {"a key twice", [](Bindings& b) { b[Action::Shoot].keys = {SDLK_w}; }},
        {"a button twice", [](Bindings& b) { b[Action::Up].buttons.push_back(SDL_CONTROLLER_BUTTON_A); }},
        {"three keys", [](Bindings& b) { b[Action::Up].keys.push_back(SDLK_i); }},
        {"a reserved key", [](Bindings& b) { b[Action::Shoot].keys = {SDLK_F11}; }},
        {"a reserved button", [](Bindings& b) { b[Action::Shoot].buttons = {SDL_CONTROLLER_BUTTON_B}; }},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        Bindings bindings = default_bindings();
        test.change(bindings);
        EXPECT_FALSE(bindings.valid());
    }
}

// The table holds the rules' keys whatever the bindings, and the player's choice wins over
// what no binding changes.
TEST(ControlsTest, the_table_holds_the_rules_keys_for_the_bound_controls) {
    // Left Ctrl joins Space on Shoot, and giving the Down arrow to Up hands the Up arrow to Down.
    // Of the buttons, Y goes in front of A, and the left shoulder then pushes A out.
    Bindings bindings = default_bindings();
    bindings.bind(Action::Shoot, SDLK_LCTRL);
    bindings.bind(Action::Up, SDLK_DOWN);
    bindings.bind(Action::Shoot, SDL_CONTROLLER_BUTTON_Y);
    bindings.bind(Action::Shoot, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    InputMap const map = controls_for(bindings);
    EXPECT_EQ(map.key_for(C::key(SDLK_LCTRL)), SDLK_SPACE);
    EXPECT_EQ(map.key_for(C::key(SDLK_SPACE)), SDLK_SPACE);
    // The left side is the key pressed, the right side the key the rules get: the arrows have
    // traded meanings.
    EXPECT_EQ(map.key_for(C::key(SDLK_DOWN)), SDLK_UP);
    EXPECT_EQ(map.key_for(C::key(SDLK_UP)), SDLK_DOWN);
    EXPECT_EQ(map.key_for(C::pad_button(SDL_CONTROLLER_BUTTON_Y)), SDLK_SPACE);
    EXPECT_EQ(map.key_for(C::pad_button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER)), SDLK_SPACE);
    // A button that lost its action has no entry left; it does not fall back to its default
    // meaning.
    EXPECT_EQ(map.key_for(C::pad_button(SDL_CONTROLLER_BUTTON_A)), std::nullopt) << "pushed out";
    EXPECT_EQ(map.key_for(C::pad_button(SDL_CONTROLLER_BUTTON_START)), SDLK_ESCAPE);
    // The stick and the trigger stay as they are.
    EXPECT_EQ(map.key_for(C::pad_axis(SDL_CONTROLLER_AXIS_LEFTY, -1)), SDLK_UP);
    // An action's controls are lists of keys and buttons, with no place for an axis, so rebinding
    // Shoot cannot take the trigger away.
    EXPECT_EQ(map.key_for(C::pad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1)), SDLK_SPACE);
}

} // namespace
} // namespace vorlix
