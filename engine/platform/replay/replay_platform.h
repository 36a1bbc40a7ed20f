#pragma once

// Plays a replay: each frame takes the recorded events and lasts the recorded
// milliseconds on the game's clock. The window and drawing come from the platform it
// wraps (the real window, or an offscreen one when headless). Paced, it waits in real
// time as long as the recorded frames took; the real window's only input that counts is
// its close request. Taps count as the file's version says.

#include "engine/platform/platform.h"
#include "engine/platform/replay/replay.h"

#include <memory>

namespace vorlix {

class ReplayPlatform final : public Platform {
public:
    ReplayPlatform(std::unique_ptr<Platform> inner, Replay replay, bool paced);

    // The recorded frames played so far.
    int frames_played() const { return m_next_frame; }

    void open_window(std::string_view caption, int picture_width, int picture_height) override;
    Surface& screen() override;
    void present(std::span<Rect const> areas) override;
    Vector2 picture_size() const override;
    std::uint32_t pixel_format() const override;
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
};

} // namespace vorlix
