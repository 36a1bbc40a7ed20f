#pragma once

#include "engine/platform/platform.h"

#include <map>
#include <set>
#include <string>

namespace vorlix {

// A headless platform for tests and benchmarks: events are queued for given frames, each
// frame takes a scripted number of milliseconds, and there is no window: the picture is
// an offscreen surface.
// A frame starts when the engine takes its events; frames count from 0.
class ScriptedPlatform final : public Platform {
public:
    ScriptedPlatform() = default;

    void queue_event(int frame, Event const& event) { m_events[frame].push_back(event); }
    void move_pointer(int frame, int x, int y) { queue_event(frame, Event::mouse_motion(x, y)); }
    // Frames 0 .. frame_count - 1 run; the close request comes at the start of the next.
    void close_after(int frame_count) { queue_event(frame_count, Event::close_request()); }
    // The player turns away (the window loses its focus) as frame `frame` takes its events.
    void turn_away(int frame) { m_away_frames.insert(frame); }
    // The frames stand still for `milliseconds` before frame `frame`, as a hidden page's do;
    // the platform tells how long.
    void stand_still(int frame, std::uint32_t milliseconds) { m_still_ms[frame] = milliseconds; }
    // How long the work of a frame takes on the scripted clock (16 ms unless set).
    void set_frame_ms(int frame, std::uint32_t milliseconds) { m_frame_ms[frame] = milliseconds; }
    void set_default_frame_ms(std::uint32_t milliseconds) { m_default_frame_ms = milliseconds; }
    // Played with fingers on a touch screen, as a page on a phone says.
    void set_touch_screen(bool on) { m_touch_screen = on; }
    bool touch_screen() const override { return m_touch_screen; }

    int frames_started() const { return m_frames_started; }
    std::string const& caption() const { return m_caption; }
    std::uint32_t total_delay_ms() const { return m_total_delay_ms; }
    int present_count() const { return m_present_count; }
    std::vector<Rect> const& last_presented() const { return m_last_presented; }

    void open_window(std::string_view caption, int picture_width, int picture_height) override;
    Surface& screen() override;
    void present(std::span<Rect const> areas) override;
    Vector2 picture_size() const override;
    std::uint32_t pixel_format() const override;
    std::uint64_t ticks_ms() override { return m_now_ms; }
    void delay_ms(std::uint32_t milliseconds) override;

protected:
    std::vector<Event> fetch_events() override;

private:
    std::map<int, std::vector<Event>> m_events;
    std::map<int, std::uint32_t> m_frame_ms;
    std::set<int> m_away_frames;
    std::map<int, std::uint32_t> m_still_ms;
    std::uint32_t m_default_frame_ms = 16;
    int m_frames_started = 0;
    std::uint64_t m_now_ms = 0;
    std::uint32_t m_total_delay_ms = 0;
    std::string m_caption;
    RefPtr<Surface> m_screen;
    int m_present_count = 0;
    std::vector<Rect> m_last_presented;
    bool m_touch_screen = false;
};

} // namespace vorlix
