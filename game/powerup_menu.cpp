/*
 * Builds the shop panel and keeps its texts in step with the ledger and the shared enemy count.
 * The constructor places the title and buttons at fixed heights on the background, then takes the
 * ledger and fills in the offers. A click on a buy button runs a callback that tries the purchase,
 * rewrites both offers and tells the listeners how it went. The button pictures and header font
 * come from one shared set, which must be made before the first menu.
 */
#include "game/powerup_menu.h"

#include "engine/assets.h"
#include "engine/core/contract.h"
#include "engine/game.h"
#include "game/controls.h"
#include "game/counters.h"
#include "game/listener.h"

#include <cstdio>
#include <string>

namespace vorlix {

namespace {

struct Constants {
    RefPtr<Surface> red_button_surface;
    RefPtr<Surface> green_button_surface;
    RefPtr<Font> header_font;
};

// Empty outside the life of a ClassConstants.
Constants& constants() {
    static Constants instance;
    return instance;
}

Constants const& made_constants() {
    auto const& made = constants();
    // The header font is the last of the three to be made, so finding it shows that the pictures
    // are there too.
    verify(made.header_font != nullptr, "The shop's class constants must be made before a shop opens.");
    return made;
}

std::string two_decimals(double value) {
    char text[64];
    // Rounds for display only: after one upgrade the next value is 0.78 * 0.78 = 0.6084, shown as
    // 0.61, while the ledger keeps the full number. Text too long for the buffer would be cut, not
    // overrun it.
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

} // namespace

PowerupMenu::ClassConstants::ClassConstants() {
    auto& made = constants();
    made.red_button_surface = _make_filled_surface(BUY_BUTTON_SIZE, {220, 30, 0});
    made.green_button_surface = _make_filled_surface(BUY_BUTTON_SIZE, {50, 200, 0});
    made.header_font = Font::create(40);
}

PowerupMenu::ClassConstants::~ClassConstants() {
    // Drops this set's references; a picture or font that something else still holds lives on
    // until that lets go.
    constants() = {};
}

RefPtr<Surface> const& PowerupMenu::RED_BUTTON_SURFACE() {
    return made_constants().red_button_surface;
}

RefPtr<Surface> const& PowerupMenu::GREEN_BUTTON_SURFACE() {
    return made_constants().green_button_surface;
}

RefPtr<Font> const& PowerupMenu::HEADER_FONT() {
    return made_constants().header_font;
}

RefPtr<Surface> PowerupMenu::_make_filled_surface(Vector2 dimensions, Color color) {
    auto surface = Surface::create(static_cast<int>(dimensions.x), static_cast<int>(dimensions.y));
    surface->fill(color);
    return surface;
}

PowerupMenu::PowerupMenu(RefPtr<Powers> powers_) {
    background = attach_component(make<Image>(assets::ui("shop_menu.png")));
    // Set before any child is placed, because place_element_centered works from this position.
    background->position() = (game().viewport() - background->size()) / 2;

    shop_text = background->govern(make<TextBlock>("BOSS SHOP", HEADER_FONT()));
    place_element_centered(*shop_text, 30);

    coins_pierced_upgrade_text = background->govern(make<TextBlock>());
    // The green picture and empty label are only a start: update_upgrade_state picks the real ones
    // at the end of the constructor.
    coins_pierced_upgrade_buy_button = background->govern(
        make<Button<TextBlock>>(BUY_BUTTON_SIZE, GREEN_BUTTON_SURFACE(), make<TextBlock>()));
    coins_pierced_upgrade_buy_button->on_click = upgrade_callback(&Powers::upgrade_coins_pierced);
    place_element_centered(*coins_pierced_upgrade_buy_button, 120);

    fire_rate_upgrade_text = background->govern(make<TextBlock>());
    fire_rate_upgrade_buy_button = background->govern(
        make<Button<TextBlock>>(BUY_BUTTON_SIZE, GREEN_BUTTON_SURFACE(), make<TextBlock>()));
    fire_rate_upgrade_buy_button->on_click = upgrade_callback(&Powers::upgrade_fire_rate);
    place_element_centered(*fire_rate_upgrade_buy_button, 340);

    enemy_text = background->govern(make<TextBlock>());

    close_button = background->govern(
        make<Button<TextBlock>>(CLOSE_BUTTON_SIZE, RED_BUTTON_SURFACE(), make<TextBlock>("FERMER")));
    // Weak: the button belongs to this menu, and a strong capture would make a loop.
    close_button->on_click = [weak = WeakPtr<PowerupMenu>(this)] {
        if (auto menu = weak.strong_ref())
            menu->destroy();
    };
    place_element_centered(*close_button, background->size().y - 100);

    // The ledger must be in place before the update, which reads both offers from it. The
    // callbacks made above read it only when clicked.
    powers = std::move(powers_);
    update_upgrade_state();
}

void PowerupMenu::place_element_centered(UIElement& target, double y) {
    Vector2 const origin = background->position();
    // Half the spare width goes on the left: on a background 500 wide, a button 210 wide starts
    // 145 from its left edge. The target's size must be final by now, as a later change of width
    // does not centre it again.
    target.position().x = origin.x + (background->size().x - target.size().x) / 2;
    target.position().y = origin.y + y;
}

void PowerupMenu::update_upgrade_state() {
    // A fresh ledger offers 1 -> 2 for 50 enemies here, and 1.00 -> 0.78 for 10 below.
    auto const pierce = powers->next_coins_pierced_upgrade();
    coins_pierced_upgrade_text->set_text("PIÈCES PÉNÉTRÉES PAR DRAGON : " + std::to_string(pierce.old_value) +
                                         " -> " + std::to_string(pierce.new_value) + " | COÛTE " +
                                         std::to_string(pierce.cost) + " ennemis");
    // Centring reads the text's size, so the new text is brought up to date first.
    coins_pierced_upgrade_text->force_update();
    place_element_centered(*coins_pierced_upgrade_text, 80);
    update_upgrade_button(*coins_pierced_upgrade_buy_button, pierce.cost);

    auto const rate = powers->next_fire_rate_upgrade();
    fire_rate_upgrade_text->set_text("CADENCE DE TIR : " + two_decimals(rate.old_value) + "/sec -> " +
                                     two_decimals(rate.new_value) + "/sec | COÛTE " +
                                     std::to_string(rate.cost) + " ennemis");
    fire_rate_upgrade_text->force_update();
    place_element_centered(*fire_rate_upgrade_text, 300);
    update_upgrade_button(*fire_rate_upgrade_buy_button, rate.cost);

    enemy_text->set_text("ENNEMIS : " + std::to_string(enemy));
    enemy_text->force_update();
    place_element_centered(*enemy_text, background->size().y - 130);
}

void PowerupMenu::update_upgrade_button(Button<TextBlock>& button, int cost) {
    // The same bound as the ledger's, which refuses only a cost above the count: with 10 enemies a
    // cost of 10 is still green.
    bool const affordable = cost <= enemy;
    button.set_background(affordable ? GREEN_BUTTON_SURFACE() : RED_BUTTON_SURFACE());
    button.child()->set_text(affordable ? "ACHETER" : "PAS ASSEZ D'ENNEMIS");
}

Callback PowerupMenu::upgrade_callback(void (Powers::*upgrader)()) {
    return [weak = WeakPtr<PowerupMenu>(this), upgrader] {
        // The strong reference keeps the menu alive to the end of the handler, even if a listener
        // lets go of it. If the menu is already gone, nothing is bought.
        auto menu = weak.strong_ref();
        if (!menu)
            return;
        // Taken before the purchase to tell its outcome: 12 enemies and a cost of 10 leave 2, so
        // it went through; a refusal leaves 12.
        int const enemies_before = enemy;
        ((*menu->powers).*upgrader)();
        menu->update_upgrade_state();
        // A purchase always costs enemies; a refused one changes nothing.
        auto const& button = upgrader == &Powers::upgrade_coins_pierced
                                 ? menu->coins_pierced_upgrade_buy_button
                                 : menu->fire_rate_upgrade_buy_button;
        tell(&GameListener::purchase, enemy < enemies_before,
             Rect::from_doubles(button->position().x, button->position().y, button->size().x,
                                button->size().y));
    };
}

bool PowerupMenu::consume_event(Event const& event) {
    // The press is consumed wherever it falls, as its position is not looked at.
    if (event.type == EventType::MouseButtonPress)
        return true;
    // Escape, or a gamepad's B.
    if (event.type == EventType::KeyPress && (event.key == SDLK_ESCAPE || event.key == back_key)) {
        destroy();
        return true;
    }
    return false;
}

} // namespace vorlix
