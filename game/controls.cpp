/*
 * Keeps the player's bindings consistent and turns them into the table that maps each control to
 * the key the rules read. Both bind overloads turn away reserved controls, then share
 * bind_control, which reorders, swaps or inserts so that no control ends up under two actions.
 * valid checks the same rules on a whole set of bindings at once. controls_for lists the player's
 * controls first and the fixed ones after them.
 */
#include "game/controls.h"

#include <algorithm>
#include <set>

namespace vorlix {

namespace {

// The unnamed second parameter only selects the overload by its type, which lets the templates
// below serve keys and pad buttons with the same code.
std::vector<Key>& list_of(ActionControls& controls, Key) {
    return controls.keys;
}
std::vector<SDL_GameControllerButton>& list_of(ActionControls& controls, SDL_GameControllerButton) {
    return controls.buttons;
}
std::vector<Key> const& list_of(ActionControls const& controls, Key) {
    return controls.keys;
}
std::vector<SDL_GameControllerButton> const& list_of(ActionControls const& controls,
                                                     SDL_GameControllerButton) {
    return controls.buttons;
}

// Searches in all_actions order and gives the first match. In valid bindings there is at most one,
// so the order does not matter there.
template <typename Control> std::optional<Action> owner_of(Bindings const& bindings, Control control) {
    for (Action const action : all_actions) {
        auto const& list = list_of(bindings[action], control);
        if (std::find(list.begin(), list.end(), control) != list.end())
            return action;
    }
    return std::nullopt;
}

// `control` goes to `slot` of `action`; see Bindings::bind.
template <typename Control>
Bindings::Outcome bind_control(Bindings& bindings, Action action, Control control, std::size_t slot) {
    auto& mine = list_of(bindings[action], control);
    auto const owner = owner_of(bindings, control);
    if (owner == action) {
        // Already this action's: it only comes first.
        auto const at = std::find(mine.begin(), mine.end(), control);
        // Moves the control forward to `slot` and shifts those between back by one: with {Up, W}
        // and slot 0, choosing W gives {W, Up}. A control already at or before the slot stays
        // where it is.
        if (static_cast<std::size_t>(at - mine.begin()) > slot)
            std::rotate(mine.begin() + static_cast<std::ptrdiff_t>(slot), at, at + 1);
        return {};
    }
    if (owner) {
        auto& theirs = list_of(bindings[*owner], control);
        auto const at = std::find(theirs.begin(), theirs.end(), control);
        // A one-for-one exchange, so neither list changes length. With the defaults, binding Space
        // to Up turns Up's {Up, W} into {Space, W} and Shoot's {Space} into {Up}. The other list
        // is written first, while mine[slot] still holds the old control.
        if (slot < mine.size()) {
            *at = mine[slot];
            mine[slot] = control;
        } else {
            // Nothing to give back: the other action only loses it, unless it was its last.
            if (theirs.size() == 1)
                return {Bindings::Outcome::Kind::Refused};
            // With the defaults, binding W to Pause leaves Up with just the Up arrow and Pause
            // with {Escape, W}. The outcome is still Swapped, so the caller learns which action
            // lost the control. This branch needs mine.size() <= slot, and slots are 0 or 1, so
            // the push cannot exceed two.
            theirs.erase(at);
            mine.push_back(control);
        }
        return {Bindings::Outcome::Kind::Swapped, owner};
    }
    // A control nobody holds goes in at the slot and the last one falls off: {Up, W} with E at
    // slot 0 becomes {E, Up, W}, then {E, Up}. The slot is clamped to the size because inserting
    // past the end of a vector is undefined.
    mine.insert(mine.begin() + static_cast<std::ptrdiff_t>(std::min(slot, mine.size())), control);
    if (mine.size() > max_controls_per_kind)
        mine.pop_back();
    return {};
}

} // namespace

Key action_key(Action action) {
    switch (action) {
    case Action::Up:
        return SDLK_UP;
    case Action::Down:
        return SDLK_DOWN;
    case Action::Shoot:
        return SDLK_SPACE;
    case Action::Pause:
        return SDLK_ESCAPE;
    }
    // Reached only for a value outside the enum, since the switch covers all four actions.
    return SDLK_UNKNOWN;
}

std::string_view action_id(Action action) {
    switch (action) {
    case Action::Up:
        return "up";
    case Action::Down:
        return "down";
    case Action::Shoot:
        return "shoot";
    case Action::Pause:
        return "pause";
    }
    return "";
}

std::optional<Action> Bindings::action_of(Key key) const {
    return owner_of(*this, key);
}

std::optional<Action> Bindings::action_of(SDL_GameControllerButton button) const {
    return owner_of(*this, button);
}

bool is_reserved(Key key) {
    // Escape is absent on purpose: Pause must hold it, so bind and valid each treat it separately.
    return key == SDLK_UNKNOWN || key == SDLK_m || key == SDLK_F11 || key == SDLK_RETURN ||
           key == SDLK_KP_ENTER || key == SDLK_LEFT || key == SDLK_RIGHT || key == back_key;
}

bool is_reserved(SDL_GameControllerButton button) {
    // The range test also refuses numbers that name no button, so valid rejects them along with
    // the buttons kept for the menus.
    return button <= SDL_CONTROLLER_BUTTON_INVALID || button >= SDL_CONTROLLER_BUTTON_MAX ||
           button == SDL_CONTROLLER_BUTTON_B || button == SDL_CONTROLLER_BUTTON_X ||
           button == SDL_CONTROLLER_BUTTON_GUIDE || button == SDL_CONTROLLER_BUTTON_DPAD_LEFT ||
           button == SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
}

bool Bindings::valid() const {
    // Shared by all the actions, so a repeat is caught both within one list and between two
    // actions.
    std::set<Key> keys;
    std::set<int> buttons;
    for (Action const action : all_actions) {
        auto const& controls = (*this)[action];
        if (controls.keys.size() > max_controls_per_kind || controls.buttons.size() > max_controls_per_kind)
            return false;
        for (std::size_t i = 0; i < controls.keys.size(); ++i) {
            Key const key = controls.keys[i];
            bool const escape_in_place = action == Action::Pause && i == 0;
            // Escape must be Pause's first key and can be nowhere else. Comparing the two
            // conditions catches both errors: {P, Escape} on Pause fails at index 0, and Escape on
            // Shoot fails because that is not its place.
            if ((key == SDLK_ESCAPE) != escape_in_place)
                return false;
            if (is_reserved(key) || !keys.insert(key).second)
                return false;
        }
        // The loop above never runs for an empty list, so a Pause without Escape has to be caught
        // here. Other actions may have no keys at all.
        if (action == Action::Pause && controls.keys.empty())
            return false;
        for (auto const button : controls.buttons)
            if (is_reserved(button) || !buttons.insert(button).second)
                return false;
    }
    return true;
}

Bindings::Outcome Bindings::bind(Action action, Key key) {
    // Tested before the general path, because is_reserved lets Escape through and bind_control
    // would swap it away from Pause. Binding it to Pause changes nothing and reports Bound.
    if (key == SDLK_ESCAPE)
        return {action == Action::Pause ? Outcome::Kind::Bound : Outcome::Kind::Refused};
    if (is_reserved(key))
        return {Outcome::Kind::Refused};
    // Pause's first key is always Escape: a new one takes the second place.
    return bind_control(*this, action, key, action == Action::Pause ? 1 : 0);
}

Bindings::Outcome Bindings::bind(Action action, SDL_GameControllerButton button) {
    if (is_reserved(button))
        return {Outcome::Kind::Refused};
    // Slot 0 even for Pause: no pad button is pinned to it the way Escape is among the keys.
    return bind_control(*this, action, button, 0);
}

Bindings default_bindings() {
    Bindings bindings;
    bindings[Action::Up] = {{SDLK_UP, SDLK_w}, {SDL_CONTROLLER_BUTTON_DPAD_UP}};
    bindings[Action::Down] = {{SDLK_DOWN, SDLK_s}, {SDL_CONTROLLER_BUTTON_DPAD_DOWN}};
    bindings[Action::Shoot] = {{SDLK_SPACE}, {SDL_CONTROLLER_BUTTON_A}};
    bindings[Action::Pause] = {{SDLK_ESCAPE}, {SDL_CONTROLLER_BUTTON_START}};
    return bindings;
}

InputMap controls_for(Bindings const& bindings) {
    std::vector<Binding> table;
    for (Action const action : all_actions) {
        // Every control of an action yields that action's fixed key, whatever the control is.
        // After a swap that gives Shoot the Up arrow, the entry maps SDLK_UP to SDLK_SPACE.
        for (Key const key : bindings[action].keys)
            table.push_back({Control::key(key), action_key(action)});
        for (auto const button : bindings[action].buttons)
            table.push_back({Control::pad_button(button), action_key(action)});
    }
    // After the player's, so that a control bound both ways holds the player's choice.
    std::vector<Binding> const fixed = {
        {Control::pad_axis(SDL_CONTROLLER_AXIS_LEFTY, -1), SDLK_UP},
        {Control::pad_axis(SDL_CONTROLLER_AXIS_LEFTY, 1), SDLK_DOWN},
        {Control::pad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1), SDLK_SPACE},
        // A finger held on the strip along the left of a touch screen, above or below its
        // middle.
        {Control::touch(TouchZone::LeftUpper), SDLK_UP},
        {Control::touch(TouchZone::LeftLower), SDLK_DOWN},
        {Control::pad_button(SDL_CONTROLLER_BUTTON_B), back_key},
        // The menus' own, which the rules never read: the pad's X is Enter, and its D-pad
        // and stick sideways are Left and Right, which change a setting.
        {Control::pad_button(SDL_CONTROLLER_BUTTON_X), SDLK_RETURN},
        {Control::pad_button(SDL_CONTROLLER_BUTTON_DPAD_LEFT), SDLK_LEFT},
        {Control::pad_axis(SDL_CONTROLLER_AXIS_LEFTX, -1), SDLK_LEFT},
        {Control::pad_button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), SDLK_RIGHT},
        {Control::pad_axis(SDL_CONTROLLER_AXIS_LEFTX, 1), SDLK_RIGHT},
    };
    table.insert(table.end(), fixed.begin(), fixed.end());
    return InputMap(std::move(table));
}

InputMap default_controls() {
    return controls_for(default_bindings());
}

} // namespace vorlix
