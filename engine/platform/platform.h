#pragma once

// What the engine takes from the outside world: the event stream, the millisecond clock
// and the frame wait, the window and the picture the game draws for it. The game draws
// and reads the pointer in that picture's own pixels, whatever the window's size.
// SdlPlatform is the real one; ScriptedPlatform drives tests headless.

#include "engine/core/rect.h"
#include "engine/core/surface.h"
#include "engine/core/vector2.h"
#include "engine/platform/input_event.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vorlix {

// Keyboard and mouse state, derived from the events taken from the platform, so that a
// scripted event is seen exactly as a real one.
//
// A key or button pressed during the frame counts as down for that whole frame, even when
// its release came in the same frame: a tap (a click from xdotool, a touchpad tap, a
// quick key stroke) is shorter than a frame, and would be missed by whoever polls.
class InputState {
public:
    // Forgets the presses of the frame before; called before a frame's events.
    void begin_frame();
    void apply(Event const& event);

    bool is_key_down(Key key) const;
    bool is_button_down(MouseButton button) const;
    // Off, only what is held at the end of the frame counts, as in replays recorded
    // before taps counted.
    void set_taps_count(bool on) { m_taps_count = on; }
    bool taps_count() const { return m_taps_count; }
    // In picture pixels.
    Vector2 mouse_position() const {
        return {static_cast<double>(m_mouse_x), static_cast<double>(m_mouse_y)};
    }

private:
    std::unordered_set<Key> m_keys_down;
    std::uint8_t m_buttons_down = 0;
    // Pressed during the current frame; a vector, since a frame holds a few presses.
    std::vector<Key> m_keys_pressed;
    std::uint8_t m_buttons_pressed = 0;
    bool m_taps_count = true;
    int m_mouse_x = 0;
    int m_mouse_y = 0;
};

// How the window shows the game, as the player left it.
struct WindowMode {
    bool fullscreen = false;
    // The window's size when it is not fullscreen; none leaves it to the platform.
    std::optional<std::pair<int, int>> size{};

    bool operator==(WindowMode const&) const = default;
};

class Platform {
public:
    virtual ~Platform() = default;

    // The window as the player last left it, asked for before it opens; a platform
    // without a window keeps it only to tell it back.
    virtual void ask_window_mode(WindowMode const& mode) { m_window_mode = mode; }
    WindowMode const& window_mode() const { return m_window_mode; }
    // The player switches fullscreen (the options' row): an open window switches and tells
    // it back (on_window_mode_changed), as F11 does.
    virtual void switch_fullscreen(bool on) {
        WindowMode mode = m_window_mode;
        mode.fullscreen = on;
        ask_window_mode(mode);
    }
    // Told when the player switches fullscreen or gives the window a new size.
    std::function<void(WindowMode const&)> on_window_mode_changed;
    // Whether the player plays with fingers on a touch screen that steers (a page on a phone
    // or a tablet), so that what the player reads names touches rather than keys.
    virtual bool touch_screen() const { return false; }

    // Opens the window for a picture of the given size, with vertical sync requested. The
    // window may open smaller, or be resized; the picture keeps its size and is shown scaled.
    virtual void open_window(std::string_view caption, int picture_width, int picture_height) = 0;
    // The picture the game draws on, at its own size; valid once the window is open.
    virtual Surface& screen() = 0;
    // Shows the given areas of the picture (in its pixels) in the window.
    virtual void present(std::span<Rect const> areas) = 0;
    // The picture's size in pixels, whatever the window's; (0, 0) before it is open.
    virtual Vector2 picture_size() const = 0;
    // The pixel format that pictures are converted to for fast drawing.
    virtual std::uint32_t pixel_format() const = 0;
    // Whether the frame whose events were taken last is drawn at all. A replay's frames
    // played unseen are not: nothing is painted, and the first frame painted after them is
    // painted whole.
    virtual bool draws_frame() const { return true; }

    // Milliseconds since an arbitrary start.
    virtual std::uint64_t ticks_ms() = 0;
    virtual void delay_ms(std::uint32_t milliseconds) = 0;

    // Every waiting event, in arrival order, as the filter left them; the input state
    // follows them.
    std::vector<Event> take_events();
    // Sees and may change each frame's events before the input state and the game do: the
    // owner's menus turn a key on a menu into the click it stands for, so that the game,
    // and a recording of it, only ever meet the click.
    std::function<void(std::vector<Event>&)> event_filter;
    InputState const& input() const { return m_input; }
    // Told when the player may have turned away from the game: the window lost its focus or
    // was minimised, the page was hidden, or the page asked (a phone turned upright). Told as
    // the events are taken, before the filter sees them, so that the owner can answer in the
    // same frame's events.
    std::function<void()> on_player_away;
    // Told when the frames stood still from `from_ms` to `to_ms` on this clock: a hidden
    // page, whose browser runs no frame until it shows again. The game's clock does not
    // count that time.
    std::function<void(std::uint64_t from_ms, std::uint64_t to_ms)> on_frames_stood_still;

protected:
    virtual std::vector<Event> fetch_events() = 0;
    void set_taps_count(bool on) { m_input.set_taps_count(on); }
    // Keeps the new mode and tells it, when it differs.
    void window_mode_changed(WindowMode const& mode);
    void player_away() {
        if (on_player_away)
            on_player_away();
    }
    void frames_stood_still(std::uint64_t from_ms, std::uint64_t to_ms) {
        if (on_frames_stood_still)
            on_frames_stood_still(from_ms, to_ms);
    }

    WindowMode m_window_mode;

private:
    InputState m_input;
};

} // namespace vorlix
