/*
 * Turns bound keys and pad buttons into the capitals shown on screen, and builds the controls card
 * from them. key_label and button_label name one control each, keys_label and buttons_label run
 * them over a list through joined, and controls_card puts its lines together from all four.
 * Nothing is stored, so a card made before a binding or the pad changes has to be built again.
 */
#include "app/control_names.h"

#include "engine/platform/sdl/gamepads.h"

#include <SDL_keyboard.h>

namespace vorlix {

namespace {

// Capitals for ASCII letters ("Left Shift") and Latin-1's accented ones ("Carré"), the
// rest as it is.
std::string capitals(std::string text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, because where char is signed the byte C3 is negative and would never equal
        // 0xC3 below.
        auto const c = static_cast<unsigned char>(text[i]);
        if (c >= 'a' && c <= 'z')
            text[i] = static_cast<char>(c - 'a' + 'A');
        // UTF-8's à to þ (C3 A0 to C3 BE, but ÷) are their capitals' second byte plus 0x20.
        if (c == 0xC3 && i + 1 < text.size()) {
            auto const next = static_cast<unsigned char>(text[i + 1]);
            // é is C3 A9 and becomes C3 89, É. ß (C3 9F) and ÿ (C3 BF) fall outside the range and
            // stay as they are.
            if (next >= 0xA0 && next <= 0xBE && next != 0xB7)
                text[i + 1] = static_cast<char>(next - 0x20);
            ++i;
        }
    }
    return text;
}

template <typename Control, typename Name>
std::string joined(std::vector<Control> const& controls, std::string_view between, Name name) {
    std::string text;
    for (auto const& control : controls) {
        // The separator waits until something is written, so an empty list gives an empty text.
        if (!text.empty())
            text += between;
        text += name(control);
    }
    return text;
}

} // namespace

std::string key_label(Key key) {
    switch (key) {
    case SDLK_UP:
        return "HAUT";
    case SDLK_DOWN:
        return "BAS";
    case SDLK_LEFT:
        return "GAUCHE";
    case SDLK_RIGHT:
        return "DROITE";
    case SDLK_SPACE:
        return "ESPACE";
    case SDLK_RETURN:
        return "ENTRÉE";
    case SDLK_ESCAPE:
        return "ÉCHAP";
    case SDLK_BACKSPACE:
        return "RETOUR ARRIÈRE";
    case SDLK_TAB:
        return "TAB";
    case SDLK_LSHIFT:
        return "MAJ GAUCHE";
    case SDLK_RSHIFT:
        return "MAJ DROITE";
    case SDLK_LCTRL:
        return "CTRL GAUCHE";
    case SDLK_RCTRL:
        return "CTRL DROITE";
    case SDLK_LALT:
        return "ALT";
    case SDLK_RALT:
        return "ALT GR";
    case SDLK_INSERT:
        return "INSER";
    case SDLK_DELETE:
        return "SUPPR";
    case SDLK_PAGEUP:
        return "PAGE PRÉC.";
    case SDLK_PAGEDOWN:
        return "PAGE SUIV.";
    case SDLK_HOME:
        return "DÉBUT";
    case SDLK_END:
        return "FIN";
    default:
        break;
    }
    // Copied at once, since SDL may reuse the buffer at its next call. A key SDL has no name for
    // comes back empty and is shown as "?".
    std::string const name = SDL_GetKeyName(key);
    return name.empty() ? "?" : capitals(name);
}

std::string button_label(SDL_GameControllerButton button, std::optional<SDL_GameControllerType> pad) {
    return capitals(pad_button_name(button, pad.value_or(SDL_CONTROLLER_TYPE_UNKNOWN)));
}

std::string keys_label(std::vector<Key> const& keys, std::string_view between) {
    return joined(keys, between, key_label);
}

std::string buttons_label(std::vector<SDL_GameControllerButton> const& buttons,
                          std::optional<SDL_GameControllerType> pad, std::string_view between) {
    return joined(buttons, between, [&](auto button) { return button_label(button, pad); });
}

std::vector<std::string> controls_card(Bindings const& bindings, std::optional<SDL_GameControllerType> pad) {
    auto const& up = bindings[Action::Up].keys;
    auto const& down = bindings[Action::Down].keys;
    std::string moves;
    // Pairing goes by position, so it needs as many keys up as down. Otherwise each direction gets
    // its own entry, and one without keys reads STICK: nothing for up and S for down give "STICK :
    // MONTER    S : DESCENDRE".
    if (up.size() == down.size() && !up.empty()) {
        // Pairs, as the keys lie: "HAUT BAS OU W S".
        for (std::size_t i = 0; i < up.size(); ++i)
            moves += (i ? " OU " : "") + key_label(up[i]) + " " + key_label(down[i]);
        moves += " : DÉPLACER LE FEU";
    } else {
        moves = (up.empty() ? std::string("STICK") : keys_label(up)) + " : MONTER    " +
                (down.empty() ? std::string("STICK") : keys_label(down)) + " : DESCENDRE";
    }
    auto const& shoot = bindings[Action::Shoot].keys;
    std::string const shooting =
        (shoot.empty() ? std::string() : keys_label(shoot) + " OU ") + "CLIC GAUCHE : LANCER DES DRAGONS";
    // Only the pause keys come from the bindings; M and F11 are fixed text, to be kept in step
    // with the keys by hand.
    std::string const pause =
        keys_label(bindings[Action::Pause].keys) + " : PAUSE    M : SON    F11 : PLEIN ÉCRAN";
    std::string pad_line = "MANETTE : STICK";
    // An action without a button adds nothing, so no empty item is left between commas.
    for (Action const action : {Action::Shoot, Action::Pause})
        if (!bindings[action].buttons.empty())
            pad_line += ", " + buttons_label(bindings[action].buttons, pad, ", ");
    // X and B are fixed here; the kind of pad changes only how they are named.
    pad_line += ", " + button_label(SDL_CONTROLLER_BUTTON_X, pad) + " : VALIDER    " +
                button_label(SDL_CONTROLLER_BUTTON_B, pad) + " : RETOUR";
    return {moves, shooting, "ENTRE LES VAGUES, CLIQUE SUR LE MARCHAND OU ENTRÉE : BOUTIQUE", pause,
            pad_line};
}

std::vector<std::string> touch_controls_card() {
    return {"POUCE À GAUCHE, EN HAUT OU EN BAS : DÉPLACER LE FEU", "TOUCHE LE TERRAIN : LANCER DES DRAGONS",
            "ENTRE LES VAGUES, TOUCHE LE MARCHAND : BOUTIQUE", "BOUTON EN HAUT DE L'ÉCRAN : PAUSE"};
}

} // namespace vorlix
