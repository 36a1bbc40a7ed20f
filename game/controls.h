#pragma once

// The keys the rules read, the actions the player may bind to other controls, and the
// table the platform translates through.

#include "engine/platform/input_map.h"

#include <SDL_gamecontroller.h>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace vorlix {

// What a gamepad's B holds: it closes what is open, and unlike Escape never pauses.
inline constexpr Key back_key = SDLK_AC_BACK;

// What the player may bind: each holds the key the rules read for it, whatever the
// controls, so the rules and replays see the same keys whatever the player chose.
enum class Action : std::uint8_t { Up, Down, Shoot, Pause };
inline constexpr std::array all_actions = {Action::Up, Action::Down, Action::Shoot, Action::Pause};
inline constexpr std::size_t max_controls_per_kind = 2;

// The rules' key an action holds: SDLK_UP, SDLK_DOWN, SDLK_SPACE, SDLK_ESCAPE.
Key action_key(Action action);
// Its name in the settings file: "up", "down", "shoot", "pause".
std::string_view action_id(Action action);

// The keys and pad buttons bound to one action, up to two of each, the first shown first.
struct ActionControls {
    std::vector<Key> keys;
    std::vector<SDL_GameControllerButton> buttons;

    bool operator==(ActionControls const&) const = default;
};

// The player's choice of controls. Escape always pauses, so nobody shuts themself in a
// game they cannot leave, and B always goes back, for the same reason on a pad.
struct Bindings {
    std::array<ActionControls, all_actions.size()> actions;

    ActionControls& operator[](Action action) { return actions[static_cast<std::size_t>(action)]; }
    ActionControls const& operator[](Action action) const {
        return actions[static_cast<std::size_t>(action)];
    }
    bool operator==(Bindings const&) const = default;

    // The action `control` is bound to, if any.
    std::optional<Action> action_of(Key key) const;
    std::optional<Action> action_of(SDL_GameControllerButton button) const;
    // Whether the bindings can be used: no more than two of each kind per action, no
    // control bound twice, Escape on pause and B and the keys nobody may take bound to none.
    bool valid() const;

    // What binding a control to an action did.
    struct Outcome {
        enum class Kind : std::uint8_t { Bound, Swapped, Refused };
        Kind kind = Kind::Bound;
        // For a swap: the action that took this action's control in exchange.
        std::optional<Action> other{};
    };
    // Binds `key` first to `action`; its old first control moves second and a third is
    // dropped. A key bound to another action swaps: the other action takes, in its place,
    // the control this action gives up (pause, which never gives up Escape, gives nothing
    // back; that is refused when it would leave the other action without a key). Escape
    // away from pause, and the keys the game keeps for itself, are refused.
    Outcome bind(Action action, Key key);
    Outcome bind(Action action, SDL_GameControllerButton button);
};

// Up: the Up arrow and W, the D-pad's up. Down: the Down arrow and S, the D-pad's down.
// Shoot: Space, A. Pause: Escape, Start.
Bindings default_bindings();
// Keys no action may take: the game's own shortcuts (M mutes, F11 switches fullscreen) and
// the menus' (Enter, Left, Right), so that they keep working whatever the bindings.
bool is_reserved(Key key);
// Pad buttons no action may take: B goes back, X is the menus' Enter, the D-pad's sides
// move on menus.
bool is_reserved(SDL_GameControllerButton button);

// The table for `bindings`, and what no binding changes: the left stick and a finger held on
// the strip along the left of a touch screen (above or below its middle) steer, the right trigger
// shoots, B is the back key, and the menus' own (the pad's X is Enter, its D-pad and
// stick sideways are Left and Right), which the rules never read.
InputMap controls_for(Bindings const& bindings);
// The table for the default bindings.
InputMap default_controls();

} // namespace vorlix
