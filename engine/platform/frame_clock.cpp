/*
 * Keeps frames to a cap in two ways: FrameClock sleeps through the platform until a deadline and
 * measures what passed, while FramePacer only answers whether a frame is due. Both carry a
 * fractional schedule from call to call.
 */
#include "engine/platform/frame_clock.h"

#include "engine/platform/platform.h"

#include <algorithm>
#include <cmath>

namespace vorlix {

FrameClock::FrameClock(Platform& platform) : m_platform(platform), m_last_tick_ms(platform.ticks_ms()) {
    m_next_deadline_ms = static_cast<double>(m_last_tick_ms);
}

std::uint64_t FrameClock::tick(int fps_cap) {
    if (fps_cap > 0) {
        double const period = 1000.0 / fps_cap;
        auto const now = static_cast<double>(m_platform.ticks_ms());
        // A frame that ran late starts a new schedule instead of rushing the next ones.
        m_next_deadline_ms = std::max(m_next_deadline_ms + period, now);
        // Rounding up never wakes early, and the fraction stays in the deadline: at a cap of 30
        // from 0, frames end near 34, 67 and 100.
        auto const wait = static_cast<std::uint32_t>(std::ceil(m_next_deadline_ms - now));
        if (wait > 0)
            m_platform.delay_ms(wait);
    }
    std::uint64_t const now = m_platform.ticks_ms();
    if (fps_cap <= 0)
        m_next_deadline_ms = static_cast<double>(now);
    std::uint64_t const elapsed = now - m_last_tick_ms;
    m_last_tick_ms = now;
    m_history[m_history_next] = elapsed;
    m_history_next = (m_history_next + 1) % history_size;
    m_history_count = std::min(m_history_count + 1, history_size);
    return elapsed;
}

void FrameClock::stood_still(std::uint64_t from_ms, std::uint64_t to_ms) {
    std::uint64_t const since = std::max(from_ms, m_last_tick_ms);
    if (to_ms <= since)
        return;
    // With the last tick at 1000 and a pause from 1010 to 5000, it moves to 4990, so a tick at
    // 5006 measures 16.
    m_last_tick_ms += to_ms - since;
}

double FrameClock::get_fps() const {
    std::uint64_t total = 0;
    for (int i = 0; i < m_history_count; ++i)
        total += m_history[i];
    if (total == 0)
        return 0;
    return 1000.0 * m_history_count / static_cast<double>(total);
}

bool FramePacer::due(std::uint64_t now_ms, int fps_cap) {
    if (fps_cap <= 0)
        return true;
    double const period = 1000.0 / fps_cap;
    auto const now = static_cast<double>(now_ms);
    if (m_started && now + early_ms < m_next_ms)
        return false;
    // At a cap of 45, a run at 0 sets 22.2; 17 is refused, 33 runs and sets 44.4.
    m_next_ms = m_started && now - m_next_ms <= period ? m_next_ms + period : now + period;
    m_started = true;
    return true;
}

} // namespace vorlix
