/*
 * Serves queued events and a made-up clock to the engine, and draws into an offscreen surface.
 * Each fetch_events call starts the next frame and moves the clock, which otherwise moves only in
 * delay_ms, so the times it tells do not depend on real time. The surface exists only once
 * open_window has run.
 */
#include "engine/platform/scripted/scripted_platform.h"

#include "engine/core/contract.h"

#include <SDL_pixels.h>

namespace vorlix {

void ScriptedPlatform::open_window(std::string_view caption, int picture_width, int picture_height) {
    m_caption = caption;
    m_screen = Surface::create(picture_width, picture_height);
}

Surface& ScriptedPlatform::screen() {
    verify(m_screen != nullptr, "The window must be open.");
    return *m_screen;
}

void ScriptedPlatform::present(std::span<Rect const> areas) {
    ++m_present_count;
    m_last_presented.assign(areas.begin(), areas.end());
}

Vector2 ScriptedPlatform::picture_size() const {
    if (!m_screen)
        return {};
    return {static_cast<double>(m_screen->width()), static_cast<double>(m_screen->height())};
}

std::uint32_t ScriptedPlatform::pixel_format() const {
    return SDL_PIXELFORMAT_ARGB8888;
}

void ScriptedPlatform::delay_ms(std::uint32_t milliseconds) {
    m_now_ms += milliseconds;
    m_total_delay_ms += milliseconds;
}

std::vector<Event> ScriptedPlatform::fetch_events() {
    int const frame = m_frames_started++;
    // A pause comes before the frame's own time: at 100 ms, a pause of 500 is told as 100 to 600,
    // and a frame of 16 then ends at 616.
    if (auto const still = m_still_ms.extract(frame); !still.empty()) {
        std::uint64_t const from = m_now_ms;
        m_now_ms += still.mapped();
        frames_stood_still(from, m_now_ms);
    }
    auto const duration = m_frame_ms.find(frame);
    m_now_ms += duration == m_frame_ms.end() ? m_default_frame_ms : duration->second;
    if (m_away_frames.erase(frame) != 0)
        player_away();
    auto node = m_events.extract(frame);
    return node.empty() ? std::vector<Event>{} : std::move(node.mapped());
}

} // namespace vorlix
