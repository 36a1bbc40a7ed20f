#include "engine/platform/sdl/sdl_platform.h"

#include "engine/core/app_name.h"
#include "engine/core/contract.h"
#include "engine/platform/host.h"
#include "engine/platform/sdl/gamepads.h"
#include "engine/platform/sdl/letterbox.h"
#include "engine/platform/sdl/window_icon.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace vorlix {

namespace {
// OpenGL drivers that draw on the processor rather than a GPU.
bool is_software_renderer(std::string_view name) {
    for (std::string_view software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SWR",
                                      "lavapipe", "GDI Generic", "Microsoft Basic Render"}) {
        if (name.find(software) != std::string_view::npos)
            return true;
    }
    return false;
}

// Whether the kernel offers a GPU render node (/dev/dri/renderD*).
bool has_gpu_render_node() {
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        if (entry.path().filename().string().starts_with("renderD"))
            return true;
    }
    return false;
}

// Whether OpenGL draws on a GPU here, asked of a context on a small hidden window.
bool has_hardware_opengl() {
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!probe)
        return false;
    bool hardware = false;
    if (SDL_GLContext context = SDL_GL_CreateContext(probe)) {
        constexpr unsigned gl_renderer = 0x1F01;
        using GetString = unsigned char const* (*)(unsigned);
        auto const get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        auto const* name = get_string ? reinterpret_cast<char const*>(get_string(gl_renderer)) : nullptr;
        hardware = name && !is_software_renderer(name);
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(probe);
    return hardware;
}

// How the window's drawing surface reaches the screen. SDL's default on X11 puts an
// OpenGL texture behind it: with a GPU that gives vertical sync, but with a software
// OpenGL driver (llvmpipe: no GPU, or Xvfb) showing a frame costs 4 ms, or a whole 16 ms
// with vertical sync, against 0.14 ms through X shared memory. So the texture is kept
// only for a GPU; otherwise showing a frame waits for the refresh itself (see present).
void choose_present_path() {
    // Vertical sync for whatever renderer SDL puts behind the window surface.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "1");
    // Someone who set SDL_FRAMEBUFFER_ACCELERATION knows better.
    if (SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION))
        return;
    // A page settles it at once (engine/platform/web/browser_window.cpp).
    if (host::settle_presentation())
        return;
    // Only X11 has a window surface of its own to fall back on.
    char const* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string_view(driver) != "x11")
        return;
    // Without a render node there is no GPU, and the probe is skipped: an OpenGL context
    // made only to ask leaves the software driver's threads behind, which can stall the
    // program's exit.
    if (!has_gpu_render_node() || !has_hardware_opengl())
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

std::string no_display_message() {
    std::string message =
        "No display found (neither DISPLAY nor WAYLAND_DISPLAY leads to one). Run the game on "
        "a desktop, or under a virtual display: xvfb-run -a ";
    message += app_name();
    return message;
}

// The event a page's script pushes when the player turns away (ask_player_away).
Uint32 away_event_type() {
    static Uint32 const type = SDL_RegisterEvents(1);
    return type;
}

// An event's timestamp (SDL_GetTicks, which wraps after 49 days) on SDL_GetTicks64's clock.
std::uint64_t on_ticks64(Uint32 timestamp) {
    std::uint64_t const now = SDL_GetTicks64();
    return now - static_cast<Uint32>(static_cast<Uint32>(now) - timestamp);
}

MouseButton to_button(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return MouseButton::Left;
    case SDL_BUTTON_MIDDLE:
        return MouseButton::Middle;
    case SDL_BUTTON_RIGHT:
        return MouseButton::Right;
    default:
        return MouseButton::None;
    }
}
} // namespace

SdlPlatform::SdlPlatform() {
    // With nothing to connect to, SDL would first print its own misleading complaint
    // about XDG_RUNTIME_DIR: say ours alone. (Wayland's default socket lives in
    // XDG_RUNTIME_DIR, so with that set SDL is left to look.)
    auto is_set = [](char const* name) {
        char const* value = std::getenv(name);
        return value && *value;
    };
    if (!is_set("SDL_VIDEODRIVER") && !is_set("DISPLAY") && !is_set("WAYLAND_DISPLAY") &&
        !is_set("XDG_RUNTIME_DIR"))
        throw FatalError(no_display_message());
    // Where fingers steer, they are the mouse only off the zones, by our own reckoning.
    if (host::takes_touches()) {
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        m_finger_pointer = host::pointer_is_a_finger();
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
        throw FatalError(std::string("Cannot open a display (") + SDL_GetError() +
                         "). Run the game on a desktop, or under a virtual display with xvfb-run.");
    }
    // Without a display SDL quietly falls back to a driver that shows nothing; a game
    // nobody can see must say so, unless someone asked for such a driver by name.
    std::string_view const driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    bool const shows_nothing = driver == "offscreen" || driver == "dummy";
    char const* requested = SDL_getenv("SDL_VIDEODRIVER");
    if (shows_nothing && !(requested && driver == requested)) {
        SDL_Quit();
        throw FatalError(no_display_message());
    }
    m_gamepads = std::make_unique<Gamepads>();
}

SdlPlatform::~SdlPlatform() {
    m_gamepads.reset();
    m_screen.clear();
    if (m_window)
        SDL_DestroyWindow(m_window);
    SDL_Quit();
}

void SdlPlatform::open_window(std::string_view caption, int picture_width, int picture_height) {
    choose_present_path();
    m_picture_width = picture_width;
    m_picture_height = picture_height;
    m_letterbox = std::make_unique<Letterbox>(picture_width, picture_height);
    // The game always draws at its own size; the window shows that picture scaled.
    m_screen = Surface::create(picture_width, picture_height);

    // The size the player left the window at, else the picture's; a screen too small for
    // it and a title bar gets a window scaled down to fit.
    int window_width = m_window_mode.size ? m_window_mode.size->first : picture_width;
    int window_height = m_window_mode.size ? m_window_mode.size->second : picture_height;
    host::fit_to_display(window_width, window_height);
    std::string const title(caption);
    // A page fills the screen only at a player's press: it opens in the page, and tells.
    bool const fullscreen = m_window_mode.fullscreen && host::switches_fullscreen();
    Uint32 const flags = host::window_flags() | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, window_width,
                                window_height, flags);
    if (!m_window)
        throw FatalError(std::string("Cannot open the window: ") + SDL_GetError());
    set_window_icon(m_window, window_icon_path());
    SDL_Surface* surface = SDL_GetWindowSurface(m_window);
    if (!surface)
        throw FatalError(std::string("Cannot get the window's drawing surface: ") + SDL_GetError());
    m_letterbox->layout(surface->w, surface->h);
    m_full_present = true;

    // The plain window surface has no vertical sync: frames are then shown at the
    // display's refresh rate by waiting, as vertical sync would, so an idle screen does
    // not spin a core at tens of thousands of frames a second.
    char const* acceleration = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    bool const plain_surface =
        acceleration && (std::string_view(acceleration) == "0" || std::string_view(acceleration) == "false");
    if (plain_surface) {
        SDL_DisplayMode mode{};
        int const refresh = SDL_GetWindowDisplayMode(m_window, &mode) == 0 && mode.refresh_rate > 0
                                ? mode.refresh_rate
                                : default_refresh_rate;
        m_refresh_wait_ms = 1000.0 / refresh;
        m_refresh_epoch = SDL_GetPerformanceCounter();
    }
}

void SdlPlatform::wait_for_refresh() {
    // The next refresh on a fixed grid, as a display's would be: a frame that took longer
    // than one period waits for the one after, never for a whole period.
    double const frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    double const elapsed_ms =
        static_cast<double>(SDL_GetPerformanceCounter() - m_refresh_epoch) * 1000.0 / frequency;
    double const next_ms = (std::floor(elapsed_ms / m_refresh_wait_ms) + 1) * m_refresh_wait_ms;
    auto const wait = static_cast<std::uint32_t>(std::ceil(next_ms - elapsed_ms));
    if (wait > 0)
        host::delay(wait);
}

Surface& SdlPlatform::screen() {
    verify(m_screen != nullptr, "The window must be open.");
    return *m_screen;
}

void SdlPlatform::present(std::span<Rect const> areas) {
    if (!m_window)
        return;
    if (m_refresh_wait_ms > 0)
        wait_for_refresh();
    // Asked every time: a resized window gets a new surface.
    SDL_Surface* target = SDL_GetWindowSurface(m_window);
    if (!target)
        return;
    bool const full = m_letterbox->layout(target->w, target->h) || m_full_present;
    m_full_present = false;
    if (!full && areas.empty())
        return;
    auto const& shown = m_letterbox->present(m_screen->sdl(), target, areas, full);
    if (shown.empty())
        return;
    std::vector<SDL_Rect> rects;
    rects.reserve(shown.size());
    for (auto const& area : shown)
        rects.push_back({area.x, area.y, area.w, area.h});
    SDL_UpdateWindowSurfaceRects(m_window, rects.data(), static_cast<int>(rects.size()));
}

Vector2 SdlPlatform::picture_size() const {
    if (!m_window)
        return {};
    return {static_cast<double>(m_picture_width), static_cast<double>(m_picture_height)};
}

void SdlPlatform::set_stick_release_point(int release) {
    m_gamepads->set_release_point(release);
}

std::optional<SDL_GameControllerType> SdlPlatform::last_pad_type() const {
    return m_gamepads->last_type();
}

void SdlPlatform::ask_window_mode(WindowMode const& mode) {
    if (!m_window)
        return Platform::ask_window_mode(mode);
    // An open window only switches fullscreen, as F11 does; its size is the player's to drag.
    if (mode.fullscreen == m_window_mode.fullscreen)
        return;
    if (host::switches_fullscreen())
        toggle_fullscreen();
    else
        host::fill_screen(mode.fullscreen);
}

bool SdlPlatform::touch_screen() const {
    return host::takes_touches() && (m_finger_pointer || m_touch_seen);
}

void SdlPlatform::toggle_fullscreen() {
    bool const fullscreen = (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (SDL_SetWindowFullscreen(m_window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        return;
    m_full_present = true;
    WindowMode mode = m_window_mode;
    mode.fullscreen = !fullscreen;
    window_mode_changed(mode);
}

void SdlPlatform::window_resized(int width, int height) {
    // A fullscreen window takes the screen's size, which is not the player's choice.
    if ((SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) != 0)
        return;
    WindowMode mode = m_window_mode;
    mode.size = std::pair{width, height};
    window_mode_changed(mode);
}

std::uint32_t SdlPlatform::pixel_format() const {
    return SDL_PIXELFORMAT_ARGB8888;
}

std::uint64_t SdlPlatform::ticks_ms() {
    return m_clock ? m_clock() : SDL_GetTicks64();
}

void SdlPlatform::delay_ms(std::uint32_t milliseconds) {
    host::delay(milliseconds);
}

std::vector<Event> SdlPlatform::fetch_events() {
    std::vector<Event> events;
    // A page fills the screen or leaves it by the browser's doing (its button, F11, the
    // browser's own Escape, a request granted): the mode follows.
    if (auto const filled = host::fills_screen(); filled && m_window && *filled != m_window_mode.fullscreen) {
        WindowMode mode = m_window_mode;
        mode.fullscreen = *filled;
        m_full_present = true;
        window_mode_changed(mode);
    }
    auto in_picture = [this](int x, int y) {
        Vector2 const point = m_letterbox ? m_letterbox->to_picture(x, y) : Vector2(x, y);
        return std::pair{static_cast<int>(point.x), static_cast<int>(point.y)};
    };
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            events.push_back(Event::close_request());
            break;
        case SDL_KEYDOWN: {
            // F11 and Alt+Enter belong to the window, not to the game.
            SDL_Keycode const key = event.key.keysym.sym;
            bool const alt_enter =
                (key == SDLK_RETURN || key == SDLK_KP_ENTER) && (event.key.keysym.mod & KMOD_ALT);
            // In a browser the page takes them: only it can fill the screen there, and a
            // second request from here would fight its own.
            if (key == SDLK_F11 || alt_enter) {
                if (!event.key.repeat && m_window && host::switches_fullscreen())
                    toggle_fullscreen();
                break;
            }
            // Held keys repeat; the game wants one press per press.
            if (!event.key.repeat)
                keyboard_key(key, true, events);
            break;
        }
        case SDL_KEYUP:
            if (event.key.keysym.sym == SDLK_F11)
                break;
            keyboard_key(event.key.keysym.sym, false, events);
            break;
        case SDL_MOUSEBUTTONDOWN: {
            auto const [x, y] = in_picture(event.button.x, event.button.y);
            events.push_back(Event::mouse_press(to_button(event.button.button), x, y));
            break;
        }
        case SDL_MOUSEBUTTONUP: {
            auto const [x, y] = in_picture(event.button.x, event.button.y);
            events.push_back(Event::mouse_release(to_button(event.button.button), x, y));
            break;
        }
        case SDL_MOUSEMOTION: {
            auto const [x, y] = in_picture(event.motion.x, event.motion.y);
            events.push_back(Event::mouse_motion(x, y));
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (!host::takes_touches() || !m_window) {
                events.push_back(Event{});
                break;
            }
            m_touch_seen = true;
            int width = 0;
            int height = 0;
            SDL_GetWindowSize(m_window, &width, &height);
            auto const [x, y] = in_picture(static_cast<int>(event.tfinger.x * static_cast<float>(width)),
                                           static_cast<int>(event.tfinger.y * static_cast<float>(height)));
            Vector2 const point(x, y);
            Vector2 const size = picture_size();
            if (event.type == SDL_FINGERDOWN)
                m_touches.down(event.tfinger.fingerId, point, size, m_input_map, m_held_keys, events);
            else if (event.type == SDL_FINGERMOTION)
                m_touches.motion(event.tfinger.fingerId, point, size, m_input_map, m_held_keys, events);
            else
                m_touches.up(event.tfinger.fingerId, point, m_held_keys, events);
            break;
        }
        case SDL_WINDOWEVENT:
            // A new size or a window shown again: the whole picture is shown anew.
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && m_letterbox)
                m_letterbox->layout(event.window.data1, event.window.data2);
            if (event.window.event == SDL_WINDOWEVENT_RESIZED && m_window)
                window_resized(event.window.data1, event.window.data2);
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_RESTORED)
                m_full_present = true;
            away_or_back(event.window);
            events.push_back(Event{});
            break;
        default:
            if (event.type == away_event_type()) {
                player_away();
                events.push_back(Event{});
                break;
            }
            // A pad's events become key events, or nothing.
            if (m_gamepads && m_gamepads->take(event, m_input_map, m_held_keys, events))
                break;
            events.push_back(Event{});
            break;
        }
    }
    return events;
}

void SdlPlatform::away_or_back(SDL_WindowEvent const& event) {
    // The player may have turned to something else: the game is told, and decides.
    if (event.event == SDL_WINDOWEVENT_FOCUS_LOST || event.event == SDL_WINDOWEVENT_MINIMIZED ||
        event.event == SDL_WINDOWEVENT_HIDDEN)
        player_away();
    // A page's browser runs no frame while the page is hidden (a desktop's loop runs on):
    // the first frame back must not take the whole time away for its own.
    if (!host::paces_frames())
        return;
    if (event.event == SDL_WINDOWEVENT_HIDDEN)
        m_hidden_at = on_ticks64(event.timestamp);
    if (event.event == SDL_WINDOWEVENT_SHOWN && m_hidden_at) {
        frames_stood_still(*m_hidden_at, on_ticks64(event.timestamp));
        m_hidden_at.reset();
    }
}

void SdlPlatform::ask_player_away() {
    SDL_Event event{};
    event.type = away_event_type();
    SDL_PushEvent(&event);
}

void SdlPlatform::keyboard_key(Key key, bool down, std::vector<Event>& out) {
    KeyHolder const holder{KeyHolder::keyboard, key};
    auto const bound = m_input_map.key_for(Control::key(key));
    if (down && bound)
        return m_held_keys.hold(*bound, holder, out);
    if (!down && m_held_keys.release(holder, bound, out))
        return;
    // Keys the map leaves alone go to the game as they come.
    out.push_back(down ? Event::key_press(key) : Event::key_release(key));
}

} // namespace vorlix
