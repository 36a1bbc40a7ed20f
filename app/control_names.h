#pragma once

// The names the player reads for keys and pad buttons, on the options screen, the controls
// under JOUER and the hints: French where the key has a French name on a French keyboard
// ("HAUT", "ESPACE", "ÉCHAP"), SDL's name otherwise, in capitals; a pad's buttons as its
// maker prints them.

#include "game/controls.h"

#include <SDL_gamecontroller.h>
#include <optional>
#include <string>
#include <vector>

namespace vorlix {

std::string key_label(Key key);
// `pad` is the kind of the pad used last; none names the buttons as on an Xbox pad.
std::string button_label(SDL_GameControllerButton button, std::optional<SDL_GameControllerType> pad);
// Several, as in "HAUT OU W"; empty for none.
std::string keys_label(std::vector<Key> const& keys, std::string_view between = " OU ");
std::string buttons_label(std::vector<SDL_GameControllerButton> const& buttons,
                          std::optional<SDL_GameControllerType> pad, std::string_view between = " OU ");

// The controls card's lines under JOUER, from the player's bindings.
std::vector<std::string> controls_card(Bindings const& bindings, std::optional<SDL_GameControllerType> pad);
// The card on a touch screen, where the fingers steer (the strip along the left), shoot and
// pause (the page's button at the top).
std::vector<std::string> touch_controls_card();

} // namespace vorlix
