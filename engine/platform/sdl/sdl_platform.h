#pragma once

#include "engine/platform/input_map.h"
#include "engine/platform/platform.h"
#include "engine/platform/sdl/held_keys.h"
#include "engine/platform/sdl/touches.h"

#include <SDL_events.h>
#include <SDL_gamecontroller.h>
#include <functional>
#include <memory>
#include <optional>

struct SDL_Window;

namespace vorlix {
class Gamepads;
class Letterbox;
} // namespace vorlix

namespace vorlix {

// The production platform: an SDL2 window, its event queue and its clock. Keys and
// gamepads are translated by the game's input map (see input_map.h, gamepads.h): a bound
// control holds the key it is bound to, each key pressed by its first holder and released
// by its last; unbound keys pass as they come.
class SdlPlatform final : public Platform {
public:
    // Initialises SDL's video; throws FatalError naming the problem when there is no display.
    SdlPlatform();
    ~SdlPlatform() override;

    void open_window(std::string_view caption, int picture_width, int picture_height) override;
    Surface& screen() override;
    void present(std::span<Rect const> areas) override;
    Vector2 picture_size() const override;
    std::uint32_t pixel_format() const override;
    std::uint64_t ticks_ms() override;
    void delay_ms(std::uint32_t milliseconds) override;
    // Frames timed by `clock` instead of SDL's (the frame wait still waits for real): a
    // test on the real window then plays the same however fast the machine runs it.
    void set_clock(std::function<std::uint64_t()> clock) { m_clock = std::move(clock); }

    // Assumed when the display does not tell its refresh rate.
    static constexpr int default_refresh_rate = 60;

    // How the game's picture lies in the window; valid once the window is open.
    Letterbox const& letterbox() const { return *m_letterbox; }

    // Room left for a window manager's title bar when a window must fit the screen.
    static constexpr int title_bar_allowance = 40;

    // What the controls mean from the next event on; a control held already lets go of
    // the key it held.
    void set_input_map(InputMap map) { m_input_map = std::move(map); }
    InputMap const& input_map() const { return m_input_map; }
    // The pads' dead zone: how far a stick or trigger moves before it counts, 0 to
    // Gamepads::max_release_point (see gamepads.h).
    void set_stick_release_point(int release);
    // The kind of the pad used last, for naming its buttons; none without a pad.
    std::optional<SDL_GameControllerType> last_pad_type() const;
    // Switches an open window to the mode too (fullscreen or not); the size only counts
    // before it opens.
    void ask_window_mode(WindowMode const& mode) override;
    // A page on a phone or a tablet, or once a finger has touched a page.
    bool touch_screen() const override;

    // Asks, from outside the game's frames (a page's script), that the game be told the player
    // turned away, as it is when the window loses its focus; told with the next events.
    static void ask_player_away();

protected:
    std::vector<Event> fetch_events() override;

private:
    void wait_for_refresh();
    void toggle_fullscreen();
    void window_resized(int width, int height);
    // A key press or release from the keyboard, through the input map and the held keys.
    void keyboard_key(Key key, bool down, std::vector<Event>& out);
    // The player turning away, and a hidden page's frames standing still.
    void away_or_back(SDL_WindowEvent const& event);

    SDL_Window* m_window = nullptr;
    // The game's picture at its own size; the window shows it through the letterbox.
    RefPtr<Surface> m_screen;
    std::unique_ptr<Letterbox> m_letterbox;
    InputMap m_input_map;
    HeldKeys m_held_keys;
    Touches m_touches;
    bool m_finger_pointer = false;
    bool m_touch_seen = false;
    std::unique_ptr<Gamepads> m_gamepads;
    int m_picture_width = 0;
    int m_picture_height = 0;
    // The whole window must be shown anew at the next present.
    bool m_full_present = true;
    std::function<std::uint64_t()> m_clock;
    double m_refresh_wait_ms = 0;
    std::uint64_t m_refresh_epoch = 0;
    // When the window was hidden, on SDL_GetTicks64's clock, until it shows again.
    std::optional<std::uint64_t> m_hidden_at;
};

} // namespace vorlix
