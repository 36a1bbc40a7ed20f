#pragma once

// The shop: a panel over the running game with the two offers of the fire's ledger, a buy
// button for each, the enemies owned and a close button. Opened by the shopkeeper; closed
// by its close button or Escape.

#include "engine/systems/event.h"
#include "engine/systems/ticking.h"
#include "engine/systems/ui.h"
#include "engine/systems/world.h"
#include "game/powers.h"

namespace vorlix {

class PowerupMenu final : public Entity, public EventConsumer {
    VORLIX_OBJECT(PowerupMenu, Entity, EventConsumer)
public:
    static constexpr Vector2 BUY_BUTTON_SIZE{210, 100};
    static constexpr Vector2 CLOSE_BUTTON_SIZE{160, 50};
    static constexpr int priority = 299;

    // The shared button pictures and header font. They need live font rendering, so the
    // run's Session makes them once before the game and lets go of them before fonts shut
    // down: hold one ClassConstants for as long as shops can be made.
    class ClassConstants {
    public:
        ClassConstants();
        ~ClassConstants();
        ClassConstants(ClassConstants const&) = delete;
        ClassConstants& operator=(ClassConstants const&) = delete;
    };
    static RefPtr<Surface> const& RED_BUTTON_SURFACE();
    static RefPtr<Surface> const& GREEN_BUTTON_SURFACE();
    static RefPtr<Font> const& HEADER_FONT();
    static RefPtr<Surface> _make_filled_surface(Vector2 dimensions, Color color);

    explicit PowerupMenu(RefPtr<Powers> powers);

    RefPtr<Image> background;
    RefPtr<TextBlock> shop_text;
    RefPtr<TextBlock> coins_pierced_upgrade_text;
    RefPtr<Button<TextBlock>> coins_pierced_upgrade_buy_button;
    RefPtr<TextBlock> fire_rate_upgrade_text;
    RefPtr<Button<TextBlock>> fire_rate_upgrade_buy_button;
    RefPtr<TextBlock> enemy_text;
    RefPtr<Button<TextBlock>> close_button;
    RefPtr<Powers> powers;

    // Centres the target on the background, `y` pixels below its top edge.
    void place_element_centered(UIElement& target, double y);
    // Rewrites the offers and the enemy count and recolours the buy buttons.
    void update_upgrade_state();
    static void update_upgrade_button(Button<TextBlock>& button, int cost);
    // A click handler: the purchase on the ledger, then the texts refreshed.
    Callback upgrade_callback(void (Powers::*upgrader)());

    bool consume_event(Event const& event) override;
    int get_priority() const override { return priority; }
};

} // namespace vorlix
