/*
 * Sorts each frame's events between the menus and the rules, then draws the focus and the shell's
 * buttons. filter() takes one snapshot from showing(), brings the focus in line with it, offers it
 * the events one by one, and runs the collected presses last. update(), called by the frame hook,
 * takes a fresh snapshot and sets the pictures from it. The two meet in the focus fields (kind,
 * screen, index), which filter() brings up to date when the screen changes; until then a new
 * screen is matched against the old focus.
 */
#include "app/menus/menus.h"

#include "app/feedback/effect_pictures.h"
#include "app/feedback/effects.h"
#include "app/feedback/overlays.h"
#include "engine/game.h"
#include "engine/systems/rendering.h"
#include "engine/systems/world.h"
#include "game/controls.h"
#include "game/counters.h"
#include "game/powerup_menu.h"
#include "game/shopkeeper.h"
#include "game/vorlix.h"

#include <algorithm>
#include <utility>

namespace vorlix {

namespace {

constexpr int button_width = 330;
constexpr int button_height = 56;
constexpr int button_gap = 24;
// The ring's outer edge stands 6 pixels off the item and its line is 4 thick, which leaves 2 clear
// pixels between them.
constexpr int ring_margin = 6;
constexpr int ring_thickness = 4;
constexpr Color ring_color{255, 214, 90};

Rect area_of(ScreenButtonEntity const& button) {
    // Its edges count, as the button's own test counts them.
    return Rect::from_doubles(button.position().x, button.position().y, button.huge_x + 1, button.huge_y + 1);
}

Rect area_of(ButtonBase const& button) {
    return Rect::from_doubles(button.position().x, button.position().y, button.size().x, button.size().y);
}

bool is_move(Key key) {
    return key == SDLK_UP || key == SDLK_DOWN;
}

// On the rules' screens the shell's buttons stand in a row: Left and Right go along it.
bool is_move_on_rules(Key key) {
    return is_move(key) || key == SDLK_LEFT || key == SDLK_RIGHT;
}

// Whatever is not Down or Right counts as -1, so callers first make sure that the key is a move.
int step_of(Key key) {
    return key == SDLK_DOWN || key == SDLK_RIGHT ? 1 : -1;
}

bool is_back(Key key) {
    return key == SDLK_ESCAPE || key == back_key;
}

// The four bars are drawn inward from the edges: the picture keeps the size asked for and its
// middle stays transparent.
RefPtr<Surface> outline(int width, int height) {
    auto picture = effect_pictures::transparent(width, height);
    picture->fill_rect({0, 0, width, ring_thickness}, ring_color);
    picture->fill_rect({0, height - ring_thickness, width, ring_thickness}, ring_color);
    picture->fill_rect({0, 0, ring_thickness, height}, ring_color);
    picture->fill_rect({width - ring_thickness, 0, ring_thickness, height}, ring_color);
    return picture;
}

} // namespace

Menus::Menus() {
    m_ring = ui_sprite(focus_layer);
    game().platform().event_filter = [this](std::vector<Event>& events) { filter(events); };
    game().platform().on_player_away = [this] { m_player_away = true; };
    m_hook = std::make_unique<FrameHook>([this] { update(); });
}

// The platform's callbacks and the frame hook hold `this`, so they go first: none of them can call
// into menus whose screens are being taken down.
Menus::~Menus() {
    game().platform().event_filter = {};
    game().platform().on_player_away = {};
    m_hook.reset();
    // Covered screens are told again, although they were hidden when another covered them:
    // hidden() has to bear being called twice.
    for (auto const& screen : m_screens)
        screen->hidden();
    m_screens.clear();
    m_ring->leave_all_groups();
    for (auto const& button : m_buttons)
        button.sprite->leave_all_groups();
}

// Both looks are painted once here and update() only picks one. The whole row is laid out again,
// since one more button shifts the others to keep it centred.
void Menus::add_button(MenuPlace place, std::string label, std::function<void()> press) {
    ShellButton button{place, std::move(label), std::move(press), {}, {}, {}, ui_sprite(button_layer)};
    button.picture = button_picture(button.label, button_width, button_height, false);
    button.lit_picture = button_picture(button.label, button_width, button_height, true);
    m_buttons.push_back(std::move(button));
    lay_out(place);
}

void Menus::lay_out(MenuPlace place) {
    // In a row under the screen's own words and buttons: below the controls card on the
    // start screen, below REJOUER after a game, below the words of the pause.
    int top = 0;
    switch (place) {
    case MenuPlace::StartScreen:
        top = 640;
        break;
    case MenuPlace::GameOver:
        top = 580;
        break;
    case MenuPlace::Pause:
        top = 470;
        break;
    }
    int const count = static_cast<int>(std::count_if(
        m_buttons.begin(), m_buttons.end(), [&](auto const& button) { return button.place == place; }));
    // Centres the row: two buttons take 2 * 330 + 24 = 684 pixels, half of what is left goes
    // before the first, and the second starts 354 further on.
    int x = (Game::window_width - count * button_width - (count - 1) * button_gap) / 2;
    for (auto& button : m_buttons) {
        if (button.place != place)
            continue;
        button.area = {x, top, button_width, button_height};
        x += button_width + button_gap;
    }
}

// The new screen is not drawn here: update() finds that the top differs from m_shown_screen and
// shows it, and the next filter() gives it the focus. Only the hiding of the old one happens at
// once.
void Menus::open(std::shared_ptr<ShellScreen> screen) {
    if (m_shown_screen) {
        m_shown_screen->hidden();
        m_shown_screen = nullptr;
    }
    m_screens.push_back(std::move(screen));
}

void Menus::close(ShellScreen& screen) {
    auto const found = std::find_if(m_screens.begin(), m_screens.end(),
                                    [&](auto const& open) { return open.get() == &screen; });
    if (found == m_screens.end())
        return;
    // Kept until this call is over: the screen may be closing itself.
    std::shared_ptr<ShellScreen> const keep = *found;
    m_screens.erase(found);
    // m_shown_screen owns nothing, so it is cleared while `keep` still holds the screen; left set,
    // it could have update() call hidden() on a screen already destroyed.
    if (m_shown_screen == &screen) {
        screen.hidden();
        m_shown_screen = nullptr;
    }
}

// Does nothing for a screen that filter() has not yet given the focus to, as that would set the
// focus anew anyway. The index is not checked here: filter() brings it within bounds before it
// reads events.
void Menus::focus_on(std::size_t index) {
    if (m_focus_kind == Kind::Shell && m_focus_screen == top())
        m_focus = index;
}

ShellScreen* Menus::top() const {
    return m_screens.empty() ? nullptr : m_screens.back().get();
}

RefPtr<Surface> Menus::button_picture(std::string_view label, int width, int height, bool lit) const {
    auto picture = effect_pictures::transparent(width, height);
    Color const edge = lit ? Color{255, 214, 90} : Color{190, 190, 210};
    picture->fill(edge);
    // The panel is inset by 3 pixels on each side, and what remains of the first fill is the edge.
    picture->fill_rect({3, 3, width - 6, height - 6}, lit ? Color{70, 60, 40, 235} : Color{22, 24, 40, 225});
    auto const words = m_text.text(TextLayout::hint_size, label, {255, 255, 255});
    if (words && words->width() > 0)
        picture->draw_over(*words, (width - words->width()) / 2, (height - words->height()) / 2);
    return picture;
}

// Keeps the order in which the buttons were added; update() counts them in that same order to find
// the lit one.
std::vector<MenuItem> Menus::place_items(MenuPlace place) const {
    std::vector<MenuItem> items;
    for (auto const& button : m_buttons) {
        if (button.place == place)
            items.push_back({button.area, button.press});
    }
    return items;
}

// The order of the tests is the order of precedence, and the first match returns: a shell screen
// hides whatever the rules show, and the shopkeeper counts only when nothing else is up. The
// result is a snapshot, to be taken again once a press has run.
Menus::Showing Menus::showing() const {
    Showing now;
    if (auto* screen = top()) {
        now.kind = Kind::Shell;
        now.screen = screen;
        now.items = screen->items();
        return now;
    }
    auto& world = *game().world;
    // The shop opens over a running game: it comes before the pause.
    if (auto menus = world.get_entities<PowerupMenu>(); !menus.empty()) {
        auto const& shop = *menus.front();
        now.kind = Kind::Shop;
        // The focus starts on the first button that does something: an offer the enemies pay
        // for, else FERMER.
        int const costs[] = {shop.powers->next_coins_pierced_upgrade().cost,
                             shop.powers->next_fire_rate_upgrade().cost};
        std::optional<std::size_t> first;
        std::size_t offer = 0;
        for (auto const* button : {&shop.coins_pierced_upgrade_buy_button, &shop.fire_rate_upgrade_buy_button,
                                   &shop.close_button}) {
            if (*button) {
                // The close button comes third, where `offer` equals the size of costs: that test
                // stands first, so costs is not read past its end.
                if (!first && (offer == std::size(costs) || costs[offer] <= enemy))
                    first = now.items.size();
                now.items.push_back({area_of(**button), {}});
            }
            // Counted for a missing button too, to stay in step with costs. With no first button,
            // a second offer costing 8 and `enemy` at 10, costs[1] is the one compared, while
            // `first` becomes 0, its place among the items.
            ++offer;
        }
        now.first = first.value_or(0);
        return now;
    }
    // The rules' button goes in first, with no press of its own, so the shell's buttons start at
    // item 1; update() counts on that. The list must not be empty, which both callers check.
    auto add_rules_button = [&](auto const& buttons, Kind kind, MenuPlace place) {
        now.kind = kind;
        now.items.push_back({area_of(*buttons.front()), {}});
        auto extra = place_items(place);
        now.items.insert(now.items.end(), extra.begin(), extra.end());
    };
    if (auto starts = world.get_entities<StartButtonEntity>(); !starts.empty()) {
        add_rules_button(starts, Kind::StartScreen, MenuPlace::StartScreen);
        return now;
    }
    if (auto restarts = world.get_entities<RestartButtonEntity>(); !restarts.empty()) {
        add_rules_button(restarts, Kind::GameOver, MenuPlace::GameOver);
        return now;
    }
    // The pause brings no button of the rules into the list: here the shell's first button is item
    // 0.
    if (game().time_factor == 0) {
        now.kind = Kind::Pause;
        now.items = place_items(MenuPlace::Pause);
        return now;
    }
    if (auto shopkeeper = ZubrikBoss::waiting_for_click()) {
        now.kind = Kind::Shopkeeper;
        now.items.push_back({shopkeeper->sprite->rect, {}});
    }
    return now;
}

std::optional<Rect> Menus::focused_area() const {
    auto const now = showing();
    // After a press has changed the screen, the stored focus still belongs to the former one until
    // the next filter(); the first item stands in for it meanwhile.
    if (now.kind != m_focus_kind || now.screen != m_focus_screen || m_focus >= now.items.size())
        return now.items.empty() ? std::nullopt : std::optional(now.items.front().area);
    return now.items[m_focus].area;
}

// With the focus hidden, the first item under the pointer wins. The pointer starts at -1, -1,
// outside the picture, until a first motion or click is seen.
std::optional<std::size_t> Menus::lit_item() const {
    auto const now = showing();
    if (m_focus_shown && now.kind == m_focus_kind && m_focus < now.items.size())
        return m_focus;
    for (std::size_t i = 0; i < now.items.size(); ++i) {
        if (now.items[i].area.collidepoint(m_pointer_x, m_pointer_y))
            return i;
    }
    return std::nullopt;
}

void Menus::move_focus(Showing const& now, int step) {
    if (now.items.empty())
        return;
    auto const count = static_cast<int>(now.items.size());
    // Wraps at both ends. The remainder of a negative number is negative in C++, hence the added
    // count: with 3 items, from 0 by -1 gives -1, then 2; from 2 by +1 gives 0.
    m_focus = static_cast<std::size_t>(((static_cast<int>(m_focus) + step) % count + count) % count);
}

void Menus::move_along_row(Showing const& now, int step) {
    if (m_focus >= now.items.size())
        return;
    // The nearest item beside the focused one, on its line.
    Rect const from = now.items[m_focus].area;
    std::optional<std::size_t> nearest;
    for (std::size_t i = 0; i < now.items.size(); ++i) {
        Rect const area = now.items[i].area;
        // Multiplied by the step, the distance is positive on the wanted side only. Going left
        // from x 400, items at 46 and 200 are 354 and 200 away, so the one at 200 wins, and one at
        // 500 gives -100 and drops out. Nothing wraps here: at the end of the line the focus
        // stays.
        int const distance = (area.x - from.x) * step;
        if (area.y == from.y && distance > 0 &&
            (!nearest || distance < (now.items[*nearest].area.x - from.x) * step))
            nearest = i;
    }
    if (nearest)
        m_focus = *nearest;
}

// An item with its own press is queued, and one without becomes the frame's click. There is room
// for one click, so a later one in the same frame replaces it.
void Menus::press_focused(Showing const& now, std::vector<std::function<void()>>& presses,
                          std::optional<Rect>& click) {
    if (m_focus >= now.items.size())
        return;
    auto const& item = now.items[m_focus];
    if (item.press)
        presses.push_back(item.press);
    else
        click = item.area;
}

// All the frame's events are judged against this one snapshot. That holds because presses are
// queued rather than run: none can change the screen halfway through the list.
void Menus::filter(std::vector<Event>& events) {
    Showing const now = showing();
    // A new screen starts with its first item (the shop's first that does something); the same one keeps its
    // place, within bounds when its items changed (a pad unplugged, a row gone).
    if (now.kind != m_focus_kind || now.screen != m_focus_screen) {
        // Back from a screen to the one it was opened from: the focus is where it was.
        std::size_t focus = now.first;
        // If the pause's item 1 opened the options, closing them on the pause puts the focus back
        // on item 1. Closing them onto another kind of screen starts at that screen's own first
        // item.
        if (now.kind != Kind::Shell && m_focus_kind == Kind::Shell && m_opened_from &&
            m_opened_from->first == now.kind)
            focus = m_opened_from->second;
        // A shell screen opened over another shell screen meets neither branch, so the place
        // remembered on the rules' screen lasts through the whole stack.
        if (now.kind == Kind::Shell && m_focus_kind != Kind::Shell)
            m_opened_from = std::pair{m_focus_kind, m_focus};
        else if (now.kind != Kind::Shell)
            m_opened_from.reset();
        // Coming back from a shell screen does not start the wait again; what was left of it goes
        // on counting down. It may run below zero, as only its sign is read.
        if (now.kind == Kind::GameOver && m_focus_kind != Kind::Shell)
            m_settling_seconds = Overlays::last_frame_seconds;
        m_focus_kind = now.kind;
        m_focus_screen = now.screen;
        m_focus = focus;
    } else if (now.kind == Kind::GameOver) {
        m_settling_seconds -= game().delta_time;
    }
    if (m_focus >= now.items.size())
        m_focus = now.items.empty() ? 0 : now.items.size() - 1;

    // Run once the frame's events are sorted: a press may open or close a screen.
    std::vector<std::function<void()>> presses;
    std::optional<Rect> click;
    std::vector<Event> kept;
    kept.reserve(events.size());
    for (auto const& event : events) {
        if (event.type == EventType::MouseMotion || event.type == EventType::MouseButtonPress) {
            // Noted before anyone takes the event: shell screens keep motions from the rules but
            // still need the pointer to light an item.
            m_pointer_x = event.x;
            m_pointer_y = event.y;
            m_focus_shown = false;
        }
        // A key the menus took is theirs until it is let go.
        if (event.type == EventType::KeyRelease) {
            auto const taken = std::find(m_taken_keys.begin(), m_taken_keys.end(), event.key);
            if (taken != m_taken_keys.end()) {
                m_taken_keys.erase(taken);
                continue;
            }
            // Passed on even under a shell screen; otherwise the rules would not learn that a key
            // held since play was let go.
            kept.push_back(event);
            continue;
        }
        bool const taken = now.kind == Kind::Shell ? take_on_screen(event, now, presses)
                                                   : take_on_rules(event, now, presses, click);
        if (!taken) {
            kept.push_back(event);
            continue;
        }
        if (event.type == EventType::KeyPress)
            m_taken_keys.push_back(event.key);
    }
    if (click) {
        // Last in the frame, so that the pointer the rules read is the click's.
        int const x = click->x + click->w / 2;
        int const y = click->y + click->h / 2;
        kept.push_back(Event::mouse_motion(x, y));
        kept.push_back(Event::mouse_press(MouseButton::Left, x, y));
        kept.push_back(Event::mouse_release(MouseButton::Left, x, y));
    }
    // Comes after the sorting, so an Escape that the menus took does not count as the player's,
    // and the added one is not taken by them.
    pause_if_playing(now, kept);
    events = std::move(kept);
    // A queued back() holds a bare pointer to the top screen. Two in one frame would have the
    // second call a screen that the first closed, so it is kept alive until the presses are done.
    std::shared_ptr<ShellScreen> const keep = m_screens.empty() ? nullptr : m_screens.back();
    for (auto const& press : presses)
        press();
}

bool Menus::take_on_screen(Event const& event, Showing const& now,
                           std::vector<std::function<void()>>& presses) {
    // Fetched again because the snapshot holds it as const, while take_event() and back() may
    // change it.
    auto* screen = top();
    switch (event.type) {
    case EventType::CloseRequest:
    case EventType::Other:
    case EventType::KeyRelease:
        // The rules' own releases: they let go of what they saw pressed.
        return false;
    case EventType::MouseButtonRelease:
        // True for the release of a click the menus took, and the flag is used up by it. A button
        // held since before the screen opened still has its release passed on.
        return std::exchange(m_swallow_release, false);
    case EventType::MouseMotion:
        return true;
    case EventType::MouseButtonPress:
        // Set before the button is looked at, so the release of a right click is kept from the
        // rules as well.
        m_swallow_release = true;
        if (event.button != MouseButton::Left)
            return true;
        for (std::size_t i = 0; i < now.items.size(); ++i) {
            auto const& item = now.items[i];
            if (!item.area.collidepoint(event.x, event.y))
                continue;
            m_focus = i;
            // Parts are tried before the item's own press: a click on a part of step -1 calls
            // adjust(-1), and one elsewhere on the item runs its press, if it has one. The
            // callbacks are copied, as they run after the loop.
            auto const step = std::find_if(item.steps.begin(), item.steps.end(), [&](auto const& part) {
                return part.area.collidepoint(event.x, event.y);
            });
            if (step != item.steps.end() && item.adjust)
                presses.push_back([adjust = item.adjust, by = step->step] { adjust(by); });
            else if (item.press)
                presses.push_back(item.press);
            break;
        }
        return true;
    case EventType::KeyPress:
        break;
    }
    m_pad_used = event.from_pad;
    // The screen has first refusal on the key, ahead of M and Escape below, so one that waits for
    // a key to bind can have those too.
    if (screen->take_event(event))
        return true;
    // M is the sound's on every screen: it goes on to whoever mutes.
    if (event.key == SDLK_m)
        return false;
    // Here the first key both shows the focus and moves it, unlike on the rules' screens, where it
    // only shows it.
    m_focus_shown = true;
    if (is_move(event.key)) {
        move_focus(now, step_of(event.key));
    } else if (event.key == SDLK_LEFT || event.key == SDLK_RIGHT) {
        int const step = event.key == SDLK_RIGHT ? 1 : -1;
        if (m_focus < now.items.size() && now.items[m_focus].adjust) {
            auto adjust = now.items[m_focus].adjust;
            presses.push_back([adjust, step] { adjust(step); });
        } else {
            move_along_row(now, step);
        }
    } else if (event.key == SDLK_RETURN || event.key == SDLK_KP_ENTER || event.key == SDLK_SPACE) {
        // An item with no press would ask for a click of the rules; under a shell screen that
        // click is dropped.
        std::optional<Rect> no_click;
        press_focused(now, presses, no_click);
    } else if (is_back(event.key)) {
        presses.push_back([screen] { screen->back(); });
    }
    return true;
}

bool Menus::take_on_rules(Event const& event, Showing const& now, std::vector<std::function<void()>>& presses,
                          std::optional<Rect>& click) {
    if (event.type == EventType::MouseButtonRelease)
        return std::exchange(m_swallow_release, false);
    if (event.type == EventType::MouseButtonPress) {
        // The shell's buttons beside the rules' take their own clicks.
        if (event.button != MouseButton::Left)
            return false;
        for (std::size_t i = 0; i < now.items.size(); ++i) {
            // Items without a press belong to the rules: the click on them is left in the events
            // for the rules to test themselves.
            if (now.items[i].press && now.items[i].area.collidepoint(event.x, event.y)) {
                m_focus = i;
                m_swallow_release = true;
                presses.push_back(now.items[i].press);
                return true;
            }
        }
        return false;
    }
    // With no items, as in plain play, keys go through untouched.
    if (event.type != EventType::KeyPress || now.items.empty())
        return false;
    bool const confirm = event.key == SDLK_RETURN || event.key == SDLK_KP_ENTER;
    if (now.kind == Kind::Shopkeeper) {
        // He waits in the middle of play: only Enter calls him, the rest steers and shoots.
        if (!confirm)
            return false;
        // The focus is not marked as shown, since play goes on and a ring has no place in it.
        m_pad_used = event.from_pad;
        click = now.items.front().area;
        return true;
    }
    // Space shoots in the shop, as the game runs on under it.
    bool const presses_too = event.key == SDLK_SPACE && now.kind != Kind::Shop;
    if (!is_move_on_rules(event.key) && !confirm && !presses_too)
        return false;
    m_pad_used = event.from_pad;
    if (is_move_on_rules(event.key)) {
        // Moves are taken without effect while the screen settles; Enter and Space are not held
        // back and press at once.
        if (now.kind == Kind::GameOver && m_settling_seconds > 0)
            return true;
        // Shown first: the first key shows where the focus is, later ones move it.
        if (m_focus_shown)
            move_focus(now, step_of(event.key));
        m_focus_shown = true;
        return true;
    }
    // A confirming key works at once even if the focus was not visible: it presses the item that
    // holds it.
    m_focus_shown = true;
    press_focused(now, presses, click);
    return true;
}

void Menus::pause_if_playing(Showing const& now, std::vector<Event>& events) {
    // The flag is cleared whatever comes of it: turning away in the shop must not pause the game
    // later, once the shop is closed.
    if (!std::exchange(m_player_away, false))
        return;
    // game_over is asked as well, because the game-over screen is recognised by its restart
    // button, and without one the kind is still None.
    bool const playing = (now.kind == Kind::None || now.kind == Kind::Shopkeeper) && !game_over;
    // An Escape of the player's own in the same frame has the last word.
    bool const escaped = std::any_of(events.begin(), events.end(), [](Event const& event) {
        return event.type == EventType::KeyPress && event.key == SDLK_ESCAPE;
    });
    if (!playing || escaped)
        return;
    // The release goes along with the press, so that Escape is not left held down for the rules.
    events.push_back(Event::key_press(SDLK_ESCAPE));
    events.push_back(Event::key_release(SDLK_ESCAPE));
}

void Menus::update() {
    auto* screen = top();
    if (screen != m_shown_screen) {
        if (m_shown_screen)
            m_shown_screen->hidden();
        m_shown_screen = screen;
    }
    if (screen)
        screen->update();
    // Read after the screen's own update, which may have changed its items.
    auto const now = showing();
    std::optional<MenuPlace> place;
    if (now.kind == Kind::StartScreen)
        place = MenuPlace::StartScreen;
    else if (now.kind == Kind::GameOver)
        place = MenuPlace::GameOver;
    else if (now.kind == Kind::Pause)
        place = MenuPlace::Pause;
    auto const lit = lit_item();
    // Where the shell's buttons start among the items: at 0 on the pause, else after the rules'
    // one. On the start screen the second shell button is therefore item 2, and `index` moves on
    // only for buttons of the place showing.
    std::size_t index = now.kind == Kind::Pause ? 0 : 1;
    for (auto& button : m_buttons) {
        // No place is set under a shell screen or in play, which hides all the shell's buttons.
        if (!place || button.place != *place) {
            hide_picture(*button.sprite);
            continue;
        }
        bool const is_lit = lit && *lit == index;
        show_picture(*button.sprite, is_lit ? button.lit_picture : button.picture, button.area.x,
                     button.area.y);
        ++index;
    }

    bool const navigable = now.kind != Kind::None && now.kind != Kind::Shopkeeper && !now.items.empty();
    std::optional<Rect> ring;
    // The kinds differ when a press has just changed the screen; the ring then waits for filter()
    // to place the focus instead of circling an item by an old index.
    if (m_focus_shown && navigable && now.kind == m_focus_kind && m_focus < now.items.size()) {
        auto const& area = now.items[m_focus].area;
        // The margin is added on both sides: a button of 330 by 56 gets a ring of 342 by 68.
        ring = Rect{area.x - ring_margin, area.y - ring_margin, area.w + 2 * ring_margin,
                    area.h + 2 * ring_margin};
    }
    // The outline is painted anew for each area, so an unchanged ring is left alone.
    if (ring == m_ring_area)
        return;
    m_ring_area = ring;
    if (!ring) {
        hide_picture(*m_ring);
        return;
    }
    show_picture(*m_ring, outline(ring->w, ring->h), ring->x, ring->y);
}

} // namespace vorlix
