#pragma once

// Plays a replay: each frame takes the recorded events and lasts the recorded
// milliseconds on the game's clock. The window and drawing come from the platform it
// wraps (the real window, or an offscreen one when headless). Paced, it waits in real
// time as long as the recorded frames took; the real window's only input that counts is
// its close request. Taps count as the file's version says.
//
// Watching one game of a run (a file that keeps a game) plays the frames before it unseen
// and at full speed (show_from), may end at a key of the watcher's (leave_on), and may
// stay on its last picture a while (linger_ms) before it ends.

#include "engine/platform/platform.h"
#include "engine/platform/replay/replay.h"

#include <functional>
#include <memory>

namespace vorlix {

class ReplayPlatform final : public Platform {
public:
    ReplayPlatform(std::unique_ptr<Platform> inner, Replay replay, bool paced);

    // The recorded frames played so far.
    int frames_played() const { return m_next_frame; }

    // Frames before `frame` are played without pacing and without being shown, and all but
    // those of the last second before it without being drawn; the window shows the whole
    // picture from that frame on, paced from there.
    void show_from(int frame);
    int first_shown() const { return m_show_from; }
    int frame_count() const { return static_cast<int>(m_replay.frames.size()); }
    // Whether the next frame is played unseen.
    bool unseen() const { return m_next_frame < m_show_from; }
    // Told once, as the first shown frame is played.
    std::function<void()> on_shown;
    // An event of the real window that ends the playing at once (Escape for a watcher).
    std::function<bool(Event const&)> leave_on;
    // After the last frame, frames without events go on this long before the end.
    std::uint32_t linger_ms = 0;
    // How the playing ended: the window closed, or left by leave_on.
    bool window_closed() const { return m_window_closed; }
    bool left() const { return m_left; }

    void open_window(std::string_view caption, int picture_width, int picture_height) override;
    Surface& screen() override;
    void present(std::span<Rect const> areas) override;
    Vector2 picture_size() const override;
    std::uint32_t pixel_format() const override;
    bool draws_frame() const override { return m_next_frame > m_draw_from; }
    std::uint64_t ticks_ms() override { return m_now_ms; }
    // The loop never waits while a replay plays (its frames already hold their waits).
    void delay_ms(std::uint32_t milliseconds) override { m_now_ms += milliseconds; }

protected:
    std::vector<Event> fetch_events() override;

private:
    std::unique_ptr<Platform> m_inner;
    Replay m_replay;
    bool m_paced;
    int m_next_frame = 0;
    std::uint64_t m_now_ms = 0;
    std::uint64_t m_real_start_ms = 0;
    int m_show_from = 0;
    // The first frame drawn.
    int m_draw_from = 0;
    bool m_window_closed = false;
    bool m_left = false;
    std::uint32_t m_lingered_ms = 0;
};

} // namespace vorlix
