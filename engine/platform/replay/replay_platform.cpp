#include "engine/platform/replay/replay_platform.h"

#include <algorithm>

namespace vorlix {

ReplayPlatform::ReplayPlatform(std::unique_ptr<Platform> inner, Replay replay, bool paced)
    : m_inner(std::move(inner)), m_replay(std::move(replay)), m_paced(paced) {
    // A file from before taps counted plays as it was recorded.
    set_taps_count(m_replay.taps_count());
}

void ReplayPlatform::show_from(int frame) {
    m_show_from = std::clamp(frame, 0, static_cast<int>(m_replay.frames.size()));
    // The shown frames may take from the picture what the frames before them drew (a copy
    // of it, fading out): the last second before them is drawn, though not shown.
    constexpr std::uint64_t drawn_before_shown_ms = 1000;
    m_draw_from = m_show_from;
    for (std::uint64_t drawn_ms = 0; m_draw_from > 0 && drawn_ms < drawn_before_shown_ms;)
        drawn_ms += m_replay.frames[static_cast<std::size_t>(--m_draw_from)].milliseconds;
}

void ReplayPlatform::open_window(std::string_view caption, int picture_width, int picture_height) {
    m_inner->open_window(caption, picture_width, picture_height);
    m_real_start_ms = m_inner->ticks_ms();
}

Surface& ReplayPlatform::screen() {
    return m_inner->screen();
}

void ReplayPlatform::present(std::span<Rect const> areas) {
    // Unseen until the first shown frame, which shows the picture whole.
    if (m_next_frame < m_show_from + 1)
        return;
    if (m_next_frame == m_show_from + 1 && m_show_from > 0) {
        Rect const whole{0, 0, static_cast<int>(picture_size().x), static_cast<int>(picture_size().y)};
        m_inner->present(std::span(&whole, 1));
        return;
    }
    m_inner->present(areas);
}

Vector2 ReplayPlatform::picture_size() const {
    return m_inner->picture_size();
}

std::uint32_t ReplayPlatform::pixel_format() const {
    return m_inner->pixel_format();
}

std::vector<Event> ReplayPlatform::fetch_events() {
    // The window is still asked, so that it stays responsive and can be closed.
    for (auto const& event : m_inner->take_events()) {
        m_window_closed = m_window_closed || event.type == EventType::CloseRequest;
        m_left = m_left || (leave_on && leave_on(event));
    }
    if (m_window_closed || m_left)
        return {Event::close_request()};
    if (m_next_frame >= static_cast<int>(m_replay.frames.size())) {
        // The last picture stays, on frames of their own in which no time passes: what the
        // recording never played does not play on under it.
        constexpr std::uint32_t still_frame_ms = 16;
        if (m_lingered_ms >= linger_ms)
            return {Event::close_request()};
        m_lingered_ms += still_frame_ms;
        m_inner->delay_ms(still_frame_ms);
        return {};
    }

    bool const first_shown = m_next_frame == m_show_from;
    auto& frame = m_replay.frames[static_cast<std::size_t>(m_next_frame++)];
    if (first_shown) {
        // Real time is counted from here: the unseen frames took what they took.
        m_real_start_ms = m_inner->ticks_ms() - m_now_ms;
        if (on_shown)
            on_shown();
    }
    if (m_paced && m_next_frame > m_show_from) {
        // The recorded frame ended at m_now_ms; this one starts once real time caught up.
        std::uint64_t const real = m_inner->ticks_ms() - m_real_start_ms;
        if (real < m_now_ms)
            m_inner->delay_ms(static_cast<std::uint32_t>(m_now_ms - real));
    }
    m_now_ms += frame.milliseconds;
    return std::move(frame.events);
}

} // namespace vorlix
