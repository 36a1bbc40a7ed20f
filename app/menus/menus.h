#pragma once

// The menus of a run: a focus that keys and pads move between the buttons of whatever
// screen shows (the rules' own, the shell's buttons beside them, and the shell's screens
// over them), and presses that go where a click goes.
//
// The rules know only the mouse. A key or pad button that presses one of their buttons is
// turned, before the rules see the frame's events, into a left click at the button's
// centre: the rules, and a recording of the run, meet exactly the click a mouse would
// have made. The shell's own buttons and screens take their events here and the rules
// never see them. Nothing changes for a mouse player: the focus shows only once a key or
// the pad has been used on a menu. A key the menus take (with its release) never reaches
// the rules.

#include "app/feedback/text_layout.h"
#include "engine/core/rect.h"
#include "engine/core/surface.h"
#include "engine/platform/input_event.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorlix {

class FrameHook;
class Sprite;

struct MenuItem {
    // In picture pixels.
    Rect area;
    // Empty for a button of the rules: it is pressed by a left click at the area's centre,
    // handed to the rules with the frame's events.
    std::function<void()> press;
    // Left and Right on the focused item (-1 and +1): a slider's value, or a choice. Without
    // it, they move the focus to the nearest item beside it on its line.
    std::function<void(int step)> adjust = {};
    // Parts of the item that a click tells apart (a slider's − and +): a click on one adjusts
    // by its step, as Left or Right does.
    struct Step {
        Rect area;
        int step;
    };
    std::vector<Step> steps = {};
};

// A screen of the shell shown over the rules' picture (the options, the records). While it
// is open it takes every press, click and motion: the rules see none of them, only the
// releases of what they saw pressed.
class ShellScreen {
public:
    virtual ~ShellScreen() = default;
    // In focus order (Up and Down).
    virtual std::vector<MenuItem> items() = 0;
    // Escape or the pad's B.
    virtual void back() = 0;
    // Offered each key press before the focus reads it (a key to bind); true takes it.
    virtual bool take_event(Event const&) { return false; }
    // Once a frame before drawing, while on top: shows or refreshes the screen's pictures.
    virtual void update() {}
    // It has left the top (closed, or covered by another): hides what it showed.
    virtual void hidden() {}
};

// The rules' screens that take the shell's buttons under their own.
enum class MenuPlace { StartScreen, GameOver, Pause };

class Menus {
public:
    static constexpr int button_layer = 55;
    static constexpr int screen_layer = 60;
    static constexpr int focus_layer = 90;

    // Reads the current game's platform's events from now on, until destroyed.
    Menus();
    ~Menus();
    Menus(Menus const&) = delete;
    Menus& operator=(Menus const&) = delete;

    // A shell button under the rules' own on a screen, after them in focus order.
    void add_button(MenuPlace place, std::string label, std::function<void()> press);
    // Opens `screen` on top of everything; its first item has the focus.
    void open(std::shared_ptr<ShellScreen> screen);
    // Gives the focus to the item `index` of the screen on top, whose items changed (a
    // question asked there, then answered).
    void focus_on(std::size_t index);
    // Closes `screen` wherever it stands; the one under it gets the focus back.
    void close(ShellScreen& screen);
    ShellScreen* top() const;

    TextLayout const& text() const { return m_text; }
    // A button in the menus' style: the label on a dark panel with a light edge, brighter
    // when lit (focused, or under the pointer).
    RefPtr<Surface> button_picture(std::string_view label, int width, int height, bool lit) const;

    // The item of the screen showing now that has the focus, if any.
    std::optional<Rect> focused_area() const;
    // Whether the focus is drawn: once a key or the pad has been used on a menu, until the
    // mouse moves.
    bool focus_shown() const { return m_focus_shown; }
    // The item to show lit on the screen on top: the focused one when the focus shows,
    // else the one under the pointer.
    std::optional<std::size_t> lit_item() const;
    // Whether the last key used came from a pad, for hints that name the control.
    bool pad_used() const { return m_pad_used; }

private:
    enum class Kind { None, StartScreen, GameOver, Shop, Pause, Shopkeeper, Shell };
    struct Showing {
        Kind kind = Kind::None;
        std::vector<MenuItem> items;
        // The item the focus starts on when the screen comes.
        std::size_t first = 0;
        ShellScreen const* screen = nullptr;
    };
    struct ShellButton {
        MenuPlace place;
        std::string label;
        std::function<void()> press;
        Rect area;
        RefPtr<Surface> picture;
        RefPtr<Surface> lit_picture;
        RefPtr<Sprite> sprite;
    };

    Showing showing() const;
    std::vector<MenuItem> place_items(MenuPlace place) const;
    void filter(std::vector<Event>& events);
    // True when the event is the menus' and the rules must not see it.
    bool take_on_screen(Event const& event, Showing const& now, std::vector<std::function<void()>>& presses);
    bool take_on_rules(Event const& event, Showing const& now, std::vector<std::function<void()>>& presses,
                       std::optional<Rect>& click);
    void press_focused(Showing const& now, std::vector<std::function<void()>>& presses,
                       std::optional<Rect>& click);
    void move_focus(Showing const& now, int step);
    // Left and Right on a screen's line of buttons.
    void move_along_row(Showing const& now, int step);
    void update();
    void lay_out(MenuPlace place);
    // The player turned away (the platform's on_player_away): a game being played pauses, by
    // an Escape press added to the frame's events as if the player had pressed it, so that
    // a recording holds it. Nothing happens elsewhere: in the shop (where Escape closes it,
    // nothing is left to get through), on the start and game-over screens (where Escape
    // holds the next game), nor in a pause already on.
    void pause_if_playing(Showing const& now, std::vector<Event>& events);

    TextLayout m_text;
    std::vector<ShellButton> m_buttons;
    std::vector<std::shared_ptr<ShellScreen>> m_screens;
    ShellScreen* m_shown_screen = nullptr;
    Kind m_focus_kind = Kind::None;
    ShellScreen const* m_focus_screen = nullptr;
    std::size_t m_focus = 0;
    // The rules' screen a shell screen was opened from, and its focus then.
    std::optional<std::pair<Kind, std::size_t>> m_opened_from;
    bool m_focus_shown = false;
    bool m_pad_used = false;
    int m_pointer_x = -1;
    int m_pointer_y = -1;
    // A click the menus took, whose release the rules must not see alone either; and the
    // keys they took, whose releases are theirs too.
    bool m_swallow_release = false;
    std::vector<Key> m_taken_keys;
    // Told by the platform, answered in the same frame's events.
    bool m_player_away = false;
    // The game-over screen's first moments, while the last frame of play fades: the moves
    // of a player still steering are not choices on it.
    double m_settling_seconds = 0;
    RefPtr<Sprite> m_ring;
    std::optional<Rect> m_ring_area;
    std::unique_ptr<FrameHook> m_hook;
};

} // namespace vorlix
