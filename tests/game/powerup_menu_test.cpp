/*
 * Runs the game with the shop open and checks its layout, its texts, its purchases and the way it
 * shares input with the rest of the game. Each test first schedules its input and its per-frame
 * checks, and the call to open_shop at the end then plays the frames, so a test body reads in the
 * reverse of the order in which it runs. The shop and the fire share one ledger, and the enemy
 * counter is global, so a purchase shows in all three places. The checks of a frame see its input
 * already handled and its picture already drawn. Locals used by the scheduled lambdas must live
 * until open_shop returns.
 */
#include "game/powerup_menu.h"

#include "engine/systems/rendering.h"
#include "game/controls.h"
#include "game/counters.h"
#include "game/fire.h"
#include "support/gameplay.h"
#include "support/palette.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vorlix {
namespace {

using namespace testing::palette;

// The test pictures put the 720×640 panel at (280, 40) in the 1280×720 window.
constexpr double PANEL_X = 280;
// The panel is centred in the window: (1280 - 720) / 2 is 280 and (720 - 640) / 2 is 40.
constexpr double PANEL_Y = 40;
constexpr double PANEL_W = 720;
constexpr double PANEL_H = 640;
constexpr Color PANEL{30, 30, 30};

// Points inside the buttons, and one on the panel away from every button.
struct Point {
    int x, y;
};
// The centre of the button: it spans x from 535 and y from 160 with a size of 210 by 100, so the
// middle is (640, 210). The next two points are the centres of their buttons in the same way.
constexpr Point PIERCE_BUY{640, 210};
constexpr Point RATE_BUY{640, 430};
constexpr Point CLOSE{640, 605};
// On the panel, but left of x 535, where the leftmost button starts.
constexpr Point EMPTY{300, 100};

std::string const PIERCE_OFFER_START = "PIÈCES PÉNÉTRÉES PAR DRAGON : 1 -> 2 | COÛTE 50 ennemis";
std::string const RATE_OFFER_START = "CADENCE DE TIR : 1.00/sec -> 0.78/sec | COÛTE 10 ennemis";
std::string const CANNOT_AFFORD = "PAS ASSEZ D'ENNEMIS";

// Sees, below the shop, the presses, releases and keys that nobody above it took.
class Recorder : public Component, public EventConsumer {
    VORLIX_OBJECT(Recorder, Component, EventConsumer)
public:
    explicit Recorder(int priority) : m_priority(priority) {}
    // In order of arrival, so a test can compare the whole sequence and not just the number of
    // events.
    std::vector<EventType> seen;
    bool consume_event(Event const& event) override {
        // Pointer movement is left out, since moving to a click point would otherwise mix into the
        // sequences the tests compare.
        if (event.type != EventType::MouseMotion)
            seen.push_back(event.type);
        // Returning false leaves the event to the consumers further down, so recording does not
        // change what reaches the fire.
        return false;
    }
    int get_priority() const override { return m_priority; }

private:
    int m_priority;
};

// Renders the text afresh to learn its size, so the expected layout follows the font in use and
// needs no fixed pixel widths. The colour is arbitrary because only the dimensions are read.
Vector2 rendered_size(Font const& font, std::string const& text) {
    auto const surface = font.render(text, {255, 255, 255});
    return {static_cast<double>(surface->width()), static_cast<double>(surface->height())};
}

// The left edge that centres something of this width on the panel. A width of 210 gives 280 + (720
// - 210) / 2 = 535, the x of both buy buttons.
double centred_x(double width) {
    return PANEL_X + (PANEL_W - width) / 2;
}

class PowerupMenuTest : public testing::GameplayFixture {
protected:
    // A game with the fire and `enemies` enemies, and the shop open from before frame 0;
    // `below` listens just under the shop.
    void open_shop(int frames, int enemies) {
        run(frames, [this, enemies] {
            // The fire comes first because the shop is built around the fire's ledger.
            fire = world().spawn_entity(make<FireEntity>(1024, 315));
            below = make<Recorder>(298);
            // Set before the shop is made: its texts and button colours are worked out on opening
            // and do not follow the counter by themselves.
            basic_enemy(enemies);
            menu = world().spawn_entity(make<PowerupMenu>(fire->powers));
            // Counts closings rather than noting one, so a shop that announced its end twice would
            // be noticed.
            menu->destroyed_notifiers.append([this] { ++closings; });
        });
    }

    void click_at(int frame, Point point) { click(frame, point.x, point.y); }
    Color screen_at(int x, int y) { return platform().screen().pixel(x, y); }
    // What the window shows where nothing covers it; tests compare it with the screen to prove
    // that the panel is absent at a point.
    Color background_at(int x, int y) { return the_game().renderer->background()->pixel(x, y); }

    // The offer texts and both buy buttons as the player sees them.
    void expect_offers(std::string const& pierce_text, bool pierce_affordable, std::string const& rate_text,
                       bool rate_affordable, int enemies) {
        // The counter is compared first, then the texts, so a stale text can be told apart from a
        // wrong purchase.
        EXPECT_EQ(enemy, enemies);
        EXPECT_EQ(menu->coins_pierced_upgrade_text->text(), pierce_text);
        EXPECT_EQ(menu->fire_rate_upgrade_text->text(), rate_text);
        EXPECT_EQ(menu->enemy_text->text(), "ENNEMIS : " + std::to_string(enemies));
        struct Case {
            char const* name;
            // A reference to the live button, valid as long as the menu member holds it.
            Button<TextBlock>& button;
            bool affordable;
        };
        for (auto const& [name, button, affordable] :
             {Case{"pierce", *menu->coins_pierced_upgrade_buy_button, pierce_affordable},
              Case{"fire rate", *menu->fire_rate_upgrade_buy_button, rate_affordable}}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(button.background(),
                      affordable ? PowerupMenu::GREEN_BUTTON_SURFACE() : PowerupMenu::RED_BUTTON_SURFACE());
            EXPECT_EQ(button.child()->text(), affordable ? "ACHETER" : CANNOT_AFFORD);
            // The button's top-left corner, clear of its label, as drawn this frame.
            EXPECT_EQ(screen_at(static_cast<int>(button.position().x) + 2,
                                static_cast<int>(button.position().y) + 2),
                      affordable ? GREEN : RED);
        }
    }

    RefPtr<FireEntity> fire;
    RefPtr<PowerupMenu> menu;
    RefPtr<Recorder> below;
    int closings = 0;
};

TEST_F(PowerupMenuTest, button_pictures_and_header_font_are_shared_constants) {
    // These references need the pictures to be kept alive by their owner: a surface made afresh
    // for each call could die with its handle.
    auto const& red = *PowerupMenu::RED_BUTTON_SURFACE();
    auto const& green = *PowerupMenu::GREEN_BUTTON_SURFACE();
    for (auto const* surface : {&red, &green}) {
        EXPECT_EQ(surface->width(), 210);
        EXPECT_EQ(surface->height(), 100);
    }
    EXPECT_EQ(red.pixel(0, 0), RED);
    // The last pixel of a 210 by 100 picture, which shows that the fill reaches the far corner.
    EXPECT_EQ(red.pixel(209, 99), RED);
    EXPECT_EQ(green.pixel(105, 50), GREEN);
    EXPECT_EQ(PowerupMenu::HEADER_FONT()->requested_size(), 40);
    EXPECT_EQ(PowerupMenu::BUY_BUTTON_SIZE, (Vector2{210, 100}));

    // Uneven sides, so swapped width and height would be caught.
    auto const filled = PowerupMenu::_make_filled_surface({3, 2}, BLUE);
    EXPECT_EQ(filled->width(), 3);
    EXPECT_EQ(filled->height(), 2);
    EXPECT_EQ(filled->pixel(2, 1), BLUE);
    EXPECT_EQ(filled->pixel(0, 0).a, 255) << "no transparency";
}

TEST_F(PowerupMenuTest, opens_laid_out_on_the_panel_with_the_offers_of_a_fresh_game) {
    // Scheduled for frame 0, the very frame in which the shop first appears, so layout that
    // settled only a frame later would fail here.
    at_frame(0, [&] {
        ASSERT_TRUE(menu->is_alive());
        auto const& background = *menu->background;
        EXPECT_EQ(background.position(), (Vector2{PANEL_X, PANEL_Y}));
        EXPECT_EQ(background.size(), (Vector2{PANEL_W, PANEL_H}));
        EXPECT_EQ(background.sprite()->layer, 0);
        // Compares the order as well as the elements, so adding or moving an element in the shop
        // means changing this list.
        EXPECT_EQ(background.governed_elements(),
                  (std::vector<RefPtr<UIElement>>{
                      menu->shop_text, menu->coins_pierced_upgrade_text,
                      menu->coins_pierced_upgrade_buy_button, menu->fire_rate_upgrade_text,
                      menu->fire_rate_upgrade_buy_button, menu->enemy_text, menu->close_button}));
        EXPECT_EQ(menu->powers, fire->powers) << "the fire's own ledger, not a copy";

        struct TextRow {
            char const* name;
            TextBlock& text;
            // Measured from the top of the panel, not of the window: the pierce offer at 80 is
            // expected at 120 on the screen.
            double y;
            std::string shown;
            Font const& font;
        };
        Font const& header = *PowerupMenu::HEADER_FONT();
        Font const& plain = fonts::default_font();
        for (auto const& row :
             {TextRow{"title", *menu->shop_text, 30, "BOSS SHOP", header},
              TextRow{"pierce offer", *menu->coins_pierced_upgrade_text, 80, PIERCE_OFFER_START, plain},
              TextRow{"fire-rate offer", *menu->fire_rate_upgrade_text, 300, RATE_OFFER_START, plain},
              TextRow{"enemies", *menu->enemy_text, PANEL_H - 130, "ENNEMIS : 7", plain}}) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(row.text.text(), row.shown);
            // Compares addresses, so the text must use the shared font object itself and not
            // another one of equal size.
            EXPECT_EQ(row.text.font().ptr(), &row.font);
            EXPECT_EQ(row.text.color(), (Color{255, 255, 255}));
            EXPECT_FALSE(row.text.background());
            Vector2 const size = rendered_size(row.font, row.shown);
            EXPECT_EQ(row.text.size(), size);
            // Centred with the width of the new text, not of the empty one before it.
            EXPECT_EQ(row.text.position(), (Vector2{centred_x(size.x), PANEL_Y + row.y}));
            EXPECT_EQ(row.text.sprite()->position(), row.text.position());
            EXPECT_EQ(row.text.sprite()->layer, 1);
        }
        EXPECT_GT(menu->shop_text->size().y, rendered_size(plain, "BOSS SHOP").y)
            << "the header font is larger";

        struct ButtonRow {
            char const* name;
            Button<TextBlock>& button;
            // In window coordinates, unlike the rows of text above. The close button is narrower,
            // so its x is 280 + (720 - 160) / 2 = 560.
            Vector2 position;
            Vector2 size;
            std::string label;
        };
        for (auto const& row :
             {ButtonRow{"pierce",
                        *menu->coins_pierced_upgrade_buy_button,
                        {535, PANEL_Y + 120},
                        {210, 100},
                        CANNOT_AFFORD},
              ButtonRow{"fire rate",
                        *menu->fire_rate_upgrade_buy_button,
                        {535, PANEL_Y + 340},
                        {210, 100},
                        CANNOT_AFFORD},
              ButtonRow{"close", *menu->close_button, {560, PANEL_Y + PANEL_H - 100}, {160, 50}, "FERMER"}}) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(row.button.position(), row.position);
            EXPECT_EQ(row.button.size(), row.size);
            // With 7 enemies neither 10 nor 50 can be paid, so both buy buttons are red. The close
            // button uses the same red picture.
            EXPECT_EQ(row.button.background(), PowerupMenu::RED_BUTTON_SURFACE());
            EXPECT_EQ(row.button.background_sprite()->layer, 1);
            auto const& label = *row.button.child();
            EXPECT_EQ(label.text(), row.label);
            EXPECT_EQ(label.size(), rendered_size(plain, row.label));
            EXPECT_EQ(label.position(), row.position + (row.size - label.size()) / 2)
                << "centred in this frame";
            EXPECT_EQ(label.sprite()->layer, 2);
            // Two pixels inside the top-left corner and then the very last pixel, clear of the
            // centred label. For the pierce button these are (537, 162) and (744, 259).
            EXPECT_EQ(screen_at(static_cast<int>(row.position.x) + 2, static_cast<int>(row.position.y) + 2),
                      RED);
            EXPECT_EQ(screen_at(static_cast<int>(row.position.x + row.size.x) - 1,
                                static_cast<int>(row.position.y + row.size.y) - 1),
                      RED);
        }
        // Drawn in the frame the shop opened, over the game.
        EXPECT_EQ(screen_at(290, 50), PANEL);
        // The panel covers columns 280 to 999 and rows 40 to 679, so this is its last pixel. The
        // two points after it lie one column outside on either side and must show the plain
        // background.
        EXPECT_EQ(screen_at(999, 679), PANEL);
        EXPECT_EQ(screen_at(279, 50), background_at(279, 50));
        EXPECT_EQ(screen_at(1000, 679), background_at(1000, 679));
    });
    open_shop(1, 7);
}

TEST_F(PowerupMenuTest, offers_show_whole_numbers_and_cooldowns_with_two_decimals) {
    struct Case {
        double fire_rate;
        int fire_rate_cost;
        int coins_pierced;
        int coins_pierced_cost;
        char const* rate_text;
        char const* pierce_text;
    };
    // The new cooldown is rounded from the full value, not from the text: 0.6084 * 0.78 is
    // 0.474552 and shows as 0.47, while the rounded 0.61 would give 0.48. Trailing zeros stay, as
    // in 2.50, and a tiny cooldown shows as 0.00.
    std::vector<Case> const cases{
        {0.6084, 24, 2, 121, "CADENCE DE TIR : 0.61/sec -> 0.47/sec | COÛTE 24 ennemis",
         "PIÈCES PÉNÉTRÉES PAR DRAGON : 2 -> 3 | COÛTE 121 ennemis"},
        {0.2887174368, 73, 6, 6039, "CADENCE DE TIR : 0.29/sec -> 0.23/sec | COÛTE 73 ennemis",
         "PIÈCES PÉNÉTRÉES PAR DRAGON : 6 -> 7 | COÛTE 6039 ennemis"},
        {2.5, 1129, 10, 5, "CADENCE DE TIR : 2.50/sec -> 1.95/sec | COÛTE 1129 ennemis",
         "PIÈCES PÉNÉTRÉES PAR DRAGON : 10 -> 11 | COÛTE 5 ennemis"},
        {0.004, 0, 1, 50, "CADENCE DE TIR : 0.00/sec -> 0.00/sec | COÛTE 0 ennemis",
         "PIÈCES PÉNÉTRÉES PAR DRAGON : 1 -> 2 | COÛTE 50 ennemis"},
    };
    at_frame(0, [&] {
        // Writes straight into the ledger, which reaches states that no run of purchases would
        // give, such as a cooldown of 2.5.
        auto& powers = *menu->powers;
        for (auto const& test : cases) {
            SCOPED_TRACE(test.rate_text);
            powers.fire_rate = test.fire_rate;
            powers.fire_rate_upgrade_cost = test.fire_rate_cost;
            powers.coins_pierced = test.coins_pierced;
            powers.coins_pierced_upgrade_cost = test.coins_pierced_cost;
            // The shop does not notice changes in the ledger, so it has to be told to rebuild its
            // texts and buttons.
            menu->update_upgrade_state();
            struct Row {
                TextBlock& text;
                std::string shown;
                double y;
            };
            for (auto const& row : {Row{*menu->fire_rate_upgrade_text, test.rate_text, 300},
                                    Row{*menu->coins_pierced_upgrade_text, test.pierce_text, 80}}) {
                EXPECT_EQ(row.text.text(), row.shown);
                // The texts differ in width from case to case, so each one must be measured and
                // centred again.
                Vector2 const size = rendered_size(fonts::default_font(), row.shown);
                EXPECT_EQ(row.text.size(), size) << "rendered at once";
                EXPECT_EQ(row.text.position(), (Vector2{centred_x(size.x), PANEL_Y + row.y}));
            }
            // 7 enemies: only the cheap offers are green.
            EXPECT_EQ(menu->fire_rate_upgrade_buy_button->child()->text(),
                      test.fire_rate_cost <= 7 ? "ACHETER" : CANNOT_AFFORD);
            EXPECT_EQ(menu->coins_pierced_upgrade_buy_button->child()->text(),
                      test.coins_pierced_cost <= 7 ? "ACHETER" : CANNOT_AFFORD);
        }
    });
    open_shop(1, 7);
}

TEST_F(PowerupMenuTest, a_buy_button_is_green_exactly_when_the_enemies_cover_the_price) {
    struct Case {
        int enemies;
        int cost;
        bool affordable;
    };
    // The last case must stay an affordable one, because frame 1 expects the button to be left
    // green.
    at_frame(0, [&] {
        auto& button = *menu->fire_rate_upgrade_buy_button;
        for (auto const& [enemies, cost, affordable] :
             {Case{9, 10, false}, Case{-1, 0, false}, Case{10, 10, true}, Case{0, 0, true},
              Case{11, 10, true}}) {
            SCOPED_TRACE(std::to_string(enemies) + " for " + std::to_string(cost));
            // The counter is not passed to the update below, which reads the global value, so it
            // must be set first.
            basic_enemy(enemies);
            PowerupMenu::update_upgrade_button(button, cost);
            EXPECT_EQ(button.background(),
                      affordable ? PowerupMenu::GREEN_BUTTON_SURFACE() : PowerupMenu::RED_BUTTON_SURFACE());
            EXPECT_EQ(button.child()->text(), affordable ? "ACHETER" : CANNOT_AFFORD);
        }
        // Left green: the next frame scales it and centres the new label.
        basic_enemy(7);
    });
    at_frame(1, [&] {
        auto& button = *menu->fire_rate_upgrade_buy_button;
        // The counter is back at 7, which does not cover the price of 10, yet the button is still
        // green: it is recoloured by an update and not by the passing of a frame.
        EXPECT_EQ(screen_at(537, 382), GREEN);
        auto const& label = *button.child();
        EXPECT_EQ(label.size(), rendered_size(fonts::default_font(), "ACHETER"));
        EXPECT_EQ(label.position(), button.position() + (button.size() - label.size()) / 2);
    });
    open_shop(2, 7);
}

TEST_F(PowerupMenuTest, ten_enemies_buy_the_first_fire_rate_upgrade_with_a_click) {
    // Exactly the price of the first fire-rate purchase and well under the 50 for pierce, so one
    // button is green and the other red.
    at_frame(0, [&] { expect_offers(PIERCE_OFFER_START, false, RATE_OFFER_START, true, 10); });
    at_frame(1, [&] {
        // Pressed, not yet released: nothing bought, and the press went no further.
        EXPECT_EQ(enemy, 10);
        // The press only arms the button; the purchase waits for the release in frame 2.
        EXPECT_TRUE(menu->fire_rate_upgrade_buy_button->click_hold);
        EXPECT_FALSE(fire->click_allowed);
    });
    at_frame(2, [&] {
        // Paying 10 of 10 leaves 0, the new price is 16 and the button turns red in the same
        // frame.
        expect_offers(PIERCE_OFFER_START, false, "CADENCE DE TIR : 0.78/sec -> 0.61/sec | COÛTE 16 ennemis",
                      false, 0);
        EXPECT_EQ(fire->powers->fire_rate, 0.78);
        EXPECT_EQ(fire->powers->fire_rate_upgrade_cost, 16);
        EXPECT_EQ(fire->powers->coins_pierced, 1);
        EXPECT_TRUE(below->seen.empty()) << "press and release both taken";
    });
    // The press falls in the given frame and the release in the next, so this click takes effect
    // in frame 2.
    click_at(1, RATE_BUY);
    open_shop(3, 10);
}

TEST_F(PowerupMenuTest, each_click_buys_against_the_enemies_left) {
    // Both offers, one after the other, recoloured after every purchase.
    struct Step {
        int release_frame;
        Point button;
        char const* pierce_text;
        bool pierce_green;
        char const* rate_text;
        bool rate_green;
        int enemies;
    };
    // The 76 enemies fall to 66, then 16, then 0 by prices of 10, 50 and 16. After the first
    // purchase both buttons are green, as 66 covers 50 and 16; after the second only the fire rate
    // is, as 16 covers 16 but not 121. The callbacks refer to these rows, so the vector must
    // outlive the run.
    std::vector<Step> const steps{
        {2, RATE_BUY, "PIÈCES PÉNÉTRÉES PAR DRAGON : 1 -> 2 | COÛTE 50 ennemis", true,
         "CADENCE DE TIR : 0.78/sec -> 0.61/sec | COÛTE 16 ennemis", true, 66},
        {4, PIERCE_BUY, "PIÈCES PÉNÉTRÉES PAR DRAGON : 2 -> 3 | COÛTE 121 ennemis", false,
         "CADENCE DE TIR : 0.78/sec -> 0.61/sec | COÛTE 16 ennemis", true, 16},
        {6, RATE_BUY, "PIÈCES PÉNÉTRÉES PAR DRAGON : 2 -> 3 | COÛTE 121 ennemis", false,
         "CADENCE DE TIR : 0.61/sec -> 0.47/sec | COÛTE 24 ennemis", false, 0},
        // A red button still calls the purchase, which changes nothing.
        {8, PIERCE_BUY, "PIÈCES PÉNÉTRÉES PAR DRAGON : 2 -> 3 | COÛTE 121 ennemis", false,
         "CADENCE DE TIR : 0.61/sec -> 0.47/sec | COÛTE 24 ennemis", false, 0},
    };
    for (auto const& step : steps) {
        // A click starts one frame before its result, so the presses fall on frames 1, 3, 5 and 7
        // and never overlap.
        click_at(step.release_frame - 1, step.button);
        at_frame(step.release_frame, [&] {
            SCOPED_TRACE(step.release_frame);
            expect_offers(step.pierce_text, step.pierce_green, step.rate_text, step.rate_green, step.enemies);
        });
    }
    at_frame(8, [&] {
        EXPECT_EQ(fire->powers->coins_pierced, 2);
        EXPECT_EQ(fire->powers->coins_pierced_upgrade_cost, 121);
        // Multiplied here as the ledger does it, so the comparison can be exact; the literal
        // 0.6084 might differ in the last bit.
        EXPECT_EQ(fire->powers->fire_rate, 0.78 * 0.78);
        EXPECT_EQ(fire->powers->fire_rate_upgrade_cost, 24);
        EXPECT_TRUE(below->seen.empty());
        EXPECT_TRUE(menu->is_alive());
    });
    open_shop(9, 76);
}

TEST_F(PowerupMenuTest, texts_follow_the_enemies_only_after_a_click) {
    // Runs after the shop has written its texts for 7 enemies, so the counter and the texts now
    // disagree.
    at_frame(0, [&] { basic_enemy(8); });
    at_frame(1, [&] {
        // The counter moved on; the texts wait for a click.
        EXPECT_EQ(menu->enemy_text->text(), "ENNEMIS : 7");
        EXPECT_EQ(menu->coins_pierced_upgrade_text->text(), PIERCE_OFFER_START);
    });
    at_frame(2, [&] {
        // A click on a red button buys nothing but refreshes everything.
        expect_offers(PIERCE_OFFER_START, false, RATE_OFFER_START, false, 8);
        EXPECT_EQ(fire->powers->coins_pierced, 1);
        basic_enemy(60);
    });
    // The button was still red when pressed, since the shop last looked when there were 8 enemies.
    // The purchase goes by the counter itself: 60 covers 50, and the 10 left just cover the fire
    // rate.
    at_frame(4, [&] {
        expect_offers("PIÈCES PÉNÉTRÉES PAR DRAGON : 2 -> 3 | COÛTE 121 ennemis", false, RATE_OFFER_START,
                      true, 10);
    });
    click_at(1, PIERCE_BUY);
    click_at(3, PIERCE_BUY);
    open_shop(5, 7);
}

TEST_F(PowerupMenuTest, two_quick_clicks_buy_twice) {
    at_frame(3, [&] {
        EXPECT_EQ(enemy, 0);
        EXPECT_EQ(fire->powers->fire_rate, 0.78 * 0.78);
        EXPECT_EQ(menu->fire_rate_upgrade_text->text(),
                  "CADENCE DE TIR : 0.61/sec -> 0.47/sec | COÛTE 24 ennemis");
    });
    // Press, release, press, release in four frames in a row.
    click_at(0, RATE_BUY);
    click_at(2, RATE_BUY);
    // The 26 enemies are the first two prices together, 10 and 16, so a missed or a repeated
    // purchase would leave a different count.
    open_shop(4, 26);
}

TEST_F(PowerupMenuTest, after_a_click_a_release_over_the_button_buys_again) {
    at_frame(3, [&] {
        // The click in frames 1 and 2 bought one upgrade for 10, which leaves 16 of the 26.
        EXPECT_EQ(enemy, 16) << "the press on the panel bought nothing";
        // The button counts as held although this press landed on the panel, which is why the
        // release over it in the next frame buys again for the remaining 16.
        EXPECT_TRUE(menu->fire_rate_upgrade_buy_button->click_hold);
        EXPECT_FALSE(fire->click_allowed) << "taken by the shop";
    });
    at_frame(4, [&] {
        EXPECT_EQ(enemy, 0);
        EXPECT_EQ(fire->powers->fire_rate, 0.78 * 0.78);
    });
    click_at(1, RATE_BUY);
    // Press and release are scheduled one by one because they happen at different points.
    press_left(3, EMPTY.x, EMPTY.y);
    release_left(4, RATE_BUY.x, RATE_BUY.y);
    open_shop(5, 26);
}

TEST_F(PowerupMenuTest, takes_every_press_below_the_buttons_and_lets_the_rest_pass) {
    EXPECT_EQ(PowerupMenu::priority, 299);
    std::vector<bool> fire_armed;
    // Sampled in each frame, so a press that armed the fire for a single frame would still be
    // found.
    each_frame([&](int) { fire_armed.push_back(fire->click_allowed); });
    at_frame(6, [&] {
        EXPECT_EQ(menu->get_priority(), 299);
        // Both presses are missing, the left one on the panel and the right one outside it: the
        // shop took them. Their releases and the two key events went through.
        EXPECT_EQ(below->seen,
                  (std::vector<EventType>{EventType::MouseButtonRelease, EventType::MouseButtonRelease,
                                          EventType::KeyPress, EventType::KeyRelease}));
        // Seven entries for frames 0 to 6, so the sampling for frame 6 must run before this check.
        EXPECT_EQ(fire_armed, std::vector<bool>(7, false)) << "no press reached the fire";
        EXPECT_TRUE(menu->is_alive());
        EXPECT_EQ(closings, 0);
        EXPECT_EQ(the_game().time_factor, 1);
        EXPECT_EQ(enemy, 7);
        EXPECT_EQ(menu->coins_pierced_upgrade_text->text(), PIERCE_OFFER_START);
        EXPECT_EQ(menu->fire_rate_upgrade_text->text(), RATE_OFFER_START);
    });
    // On the panel off the buttons, then any button outside the panel.
    click_at(1, EMPTY);
    // The point (10, 10) is outside the panel, so the shop takes presses anywhere in the window,
    // and of any button.
    platform().move_pointer(3, 10, 10);
    platform().queue_event(3, Event::mouse_press(MouseButton::Right, 10, 10));
    platform().queue_event(4, Event::mouse_release(MouseButton::Right, 10, 10));
    hold_key(5, 6, SDLK_a);
    open_shop(7, 7);
}

TEST_F(PowerupMenuTest, escape_closes_the_shop_without_pausing_and_a_second_escape_pauses) {
    at_frame(1, [&] {
        // The fixture's own RefPtr keeps the closed shop readable, so its state can still be asked
        // for here.
        EXPECT_FALSE(menu->is_alive());
        EXPECT_EQ(count<PowerupMenu>(), 0u);
        EXPECT_EQ(closings, 1);
        EXPECT_EQ(the_game().time_factor, 1) << "the Escape was taken";
        EXPECT_TRUE(below->seen.empty());
        // A point that showed the panel while the shop was open; the background is back in the
        // frame of the key press.
        EXPECT_EQ(screen_at(290, 50), background_at(290, 50));
    });
    at_frame(2, [&] {
        EXPECT_EQ(the_game().time_factor, 1);
        EXPECT_TRUE(fire->click_allowed) << "with the shop gone a press reaches the fire";
    });
    at_frame(3, [&] {
        // With no shop left to take it, the second Escape reaches the game and stops time; the
        // closing count stays at 1.
        EXPECT_EQ(the_game().time_factor, 0);
        EXPECT_EQ(closings, 1);
    });
    hold_key(1, 2, SDLK_ESCAPE);
    // Frame 2 lies between the two Escapes, when the shop is gone and the game is not yet paused.
    press_left(2, EMPTY.x, EMPTY.y);
    hold_key(3, 4, SDLK_ESCAPE);
    open_shop(4, 7);
}

// A tap, pressed and released within one frame, clicks a button as a slower click does.
TEST_F(PowerupMenuTest, a_tap_clicks_the_buttons) {
    // Nothing is carried over to a later frame: press and release are both handled in frame 1, and
    // the 10 enemies pay the first price.
    at_frame(1, [&] {
        EXPECT_EQ(enemy, 0) << "bought in the frame of the tap";
        EXPECT_EQ(fire->powers->fire_rate, 0.78);
        EXPECT_TRUE(menu->is_alive());
    });
    at_frame(3, [&] {
        EXPECT_EQ(closings, 1);
        // The press comes before the release that closes the shop, so the shop is still there to
        // take it.
        EXPECT_FALSE(fire->click_allowed) << "the tap that closed the shop did not reach the fire";
    });
    tap(1, RATE_BUY.x, RATE_BUY.y);
    tap(3, CLOSE.x, CLOSE.y);
    open_shop(4, 10);
}

// A gamepad's B closes the shop as Escape does; with no shop open it does nothing, where
// Escape would pause.
TEST_F(PowerupMenuTest, the_back_key_closes_the_shop_and_never_pauses) {
    at_frame(1, [&] {
        EXPECT_FALSE(menu->is_alive());
        EXPECT_EQ(closings, 1);
        EXPECT_TRUE(below->seen.empty()) << "taken by the shop";
    });
    // Checked in every frame, so it covers the press that closes the shop in frame 1 as well as
    // the one in frame 3, when no shop is open.
    each_frame([&](int frame) { EXPECT_EQ(the_game().time_factor, 1) << "frame " << frame; });
    hold_key(1, 2, back_key);
    hold_key(3, 4, back_key);
    open_shop(5, 7);
}

TEST_F(PowerupMenuTest, the_close_button_destroys_the_shop_and_everything_it_shows) {
    // Collected while the shop is open and held here, so the sprites and consumers can still be
    // looked up after it is gone.
    std::vector<RefPtr<VorlixSprite>> sprites;
    std::vector<RefPtr<EventConsumer>> consumers;
    at_frame(0, [&] {
        // Each button adds two sprites, its background and its label. An element added to the shop
        // belongs in this list too, or its removal goes unchecked.
        sprites = {menu->background->sprite(),
                   menu->shop_text->sprite(),
                   menu->coins_pierced_upgrade_text->sprite(),
                   menu->coins_pierced_upgrade_buy_button->background_sprite(),
                   menu->coins_pierced_upgrade_buy_button->child()->sprite(),
                   menu->fire_rate_upgrade_text->sprite(),
                   menu->fire_rate_upgrade_buy_button->background_sprite(),
                   menu->fire_rate_upgrade_buy_button->child()->sprite(),
                   menu->enemy_text->sprite(),
                   menu->close_button->background_sprite(),
                   menu->close_button->child()->sprite()};
        consumers = {menu, menu->coins_pierced_upgrade_buy_button, menu->fire_rate_upgrade_buy_button,
                     menu->close_button};
    });
    // Asks the renderer whether it would still draw the sprite. The RefPtr held by the test keeps
    // the sprite alive but does not keep it in the group.
    auto const shown = [&](VorlixSprite const& sprite) {
        return the_game().renderer->group(RenderingGroup::UI).has(sprite);
    };
    // Searches the event system's own list, since a consumer left there would go on receiving
    // input after the shop has closed.
    auto const registered = [&](RefPtr<EventConsumer> const& consumer) {
        auto const& all = the_game().event->event_consumers;
        return std::find(all.begin(), all.end(), consumer) != all.end();
    };
    at_frame(1, [&] {
        EXPECT_TRUE(menu->is_alive()) << "a press alone does not close";
        // Proves that the lookups find everything while the shop is open; without it the none_of
        // checks below could pass for the wrong reason.
        EXPECT_TRUE(std::all_of(sprites.begin(), sprites.end(), [&](auto const& s) { return shown(*s); }));
        EXPECT_TRUE(std::all_of(consumers.begin(), consumers.end(), registered));
    });
    at_frame(2, [&] {
        EXPECT_FALSE(menu->is_alive());
        EXPECT_EQ(count<PowerupMenu>(), 0u);
        EXPECT_EQ(closings, 1);
        EXPECT_TRUE(below->seen.empty()) << "the closing release counts as taken";
        EXPECT_TRUE(std::none_of(sprites.begin(), sprites.end(), [&](auto const& s) { return shown(*s); }));
        EXPECT_TRUE(std::none_of(consumers.begin(), consumers.end(), registered));
        // A point on the panel, the middle of the close button, a corner of the pierce button and
        // the panel's last pixel.
        for (auto const& [x, y] :
             {Point{290, 50}, Point{CLOSE.x, CLOSE.y}, Point{537, 162}, Point{999, 679}}) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            EXPECT_EQ(screen_at(x, y), background_at(x, y)) << "gone from the screen in the same frame";
        }
    });
    at_frame(3, [&] {
        EXPECT_EQ(closings, 1);
        // A single entry: the press and release of frames 1 and 2 were taken by the shop, and this
        // later press at the same place finds nothing in its way.
        EXPECT_EQ(below->seen, std::vector<EventType>{EventType::MouseButtonPress}) << "presses pass again";
    });
    click_at(1, CLOSE);
    press_left(3, CLOSE.x, CLOSE.y);
    open_shop(4, 7);
}

} // namespace
} // namespace vorlix
