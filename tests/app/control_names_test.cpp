/*
 * Pins the French texts that tell the player which key or pad button does what. Single keys and
 * buttons come first, then lists joined by OU, then the controls card built from a whole set of
 * bindings. The strings are compared exactly, accents and spacing included, so rewording the card
 * means changing them here too.
 */
#include "app/control_names.h"

#include <gtest/gtest.h>

namespace vorlix {
namespace {

TEST(ControlNamesTest, keys_read_in_french_capitals_where_they_have_a_french_name) {
    struct Case {
        Key key;
        std::string label;
    };
    // The keypad's plus keeps its English name in capitals, and a code with no name to show reads
    // "?".
    Case const cases[] = {
        {SDLK_UP, "HAUT"},       {SDLK_DOWN, "BAS"},         {SDLK_SPACE, "ESPACE"},
        {SDLK_RETURN, "ENTRÉE"}, {SDLK_ESCAPE, "ÉCHAP"},     {SDLK_LSHIFT, "MAJ GAUCHE"},
        {SDLK_w, "W"},           {SDLK_KP_PLUS, "KEYPAD +"}, {SDLK_F5, "F5"},
        {SDLK_COMMA, ","},       {0x40000FFF, "?"},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.label);
        EXPECT_EQ(key_label(test.key), test.label);
    }
    EXPECT_EQ(keys_label({SDLK_UP, SDLK_w}), "HAUT OU W");
    EXPECT_EQ(keys_label({}), "");
}

TEST(ControlNamesTest, pad_buttons_read_as_the_pad_in_hand_prints_them) {
    EXPECT_EQ(button_label(SDL_CONTROLLER_BUTTON_A, std::nullopt), "A");
    EXPECT_EQ(button_label(SDL_CONTROLLER_BUTTON_START, std::nullopt), "START");
    // The same A button as above: the letter is what is used when no pad type is given.
    EXPECT_EQ(button_label(SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_TYPE_PS4), "CROIX");
    EXPECT_EQ(buttons_label({SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_Y}, SDL_CONTROLLER_TYPE_PS5),
              "CROIX OU TRIANGLE");
}

// The card under JOUER names the player's controls, whatever they are.
TEST(ControlNamesTest, the_controls_card_follows_the_bindings) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(controls_card(default_bindings(), std::nullopt),
              (Lines{"HAUT BAS OU W S : DÉPLACER LE FEU", "ESPACE OU CLIC GAUCHE : LANCER DES DRAGONS",
                     "ENTRE LES VAGUES, CLIQUE SUR LE MARCHAND OU ENTRÉE : BOUTIQUE",
                     "ÉCHAP : PAUSE    M : SON    F11 : PLEIN ÉCRAN",
                     "MANETTE : STICK, A, START, X : VALIDER    B : RETOUR"}));

    Bindings bindings = default_bindings();
    bindings.bind(Action::Up, SDLK_i);
    // The second bind puts O first and keeps I; HAUT and W are both gone from the card.
    bindings.bind(Action::Up, SDLK_o);
    bindings[Action::Shoot].keys.clear();
    bindings.bind(Action::Pause, SDLK_p);
    bindings.bind(Action::Shoot, SDL_CONTROLLER_BUTTON_Y);
    Lines const card = controls_card(bindings, SDL_CONTROLLER_TYPE_PS4);
    EXPECT_EQ(card[0], "O BAS OU I S : DÉPLACER LE FEU") << "paired as they lie";
    EXPECT_EQ(card[1], "CLIC GAUCHE : LANCER DES DRAGONS");
    EXPECT_EQ(card[3], "ÉCHAP OU P : PAUSE    M : SON    F11 : PLEIN ÉCRAN");
    EXPECT_EQ(card[4], "MANETTE : STICK, TRIANGLE, CROIX, OPTIONS, CARRÉ : VALIDER    ROND : RETOUR");

    // Up has two keys and Down now one, so they no longer pair up and the line splits in two.
    bindings[Action::Down].keys = {SDLK_k};
    EXPECT_EQ(controls_card(bindings, std::nullopt)[0], "O OU I : MONTER    K : DESCENDRE");
}

} // namespace
} // namespace vorlix
