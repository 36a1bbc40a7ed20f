#pragma once

#include <cstdint>

namespace vorlix {

class Platform;

// Paces the frame loop and measures the time between its waits in whole milliseconds.
class FrameClock {
public:
    explicit FrameClock(Platform& platform);

    // Waits so that at most `fps_cap` frames run per second (0: no wait) and returns the
    // whole milliseconds since the previous call (since the clock's start the first time).
    std::uint64_t tick(int fps_cap);
    // A driver that cannot wait (a page, called at each refresh of the display) runs a frame
    // when it is due within this, rather than a whole refresh late; its wait is then skipped.
    static constexpr std::uint32_t early_frame_ms = 4;

    // The whole milliseconds tick(fps_cap) would wait if called now (0: none).
    std::uint32_t wait_ms(int fps_cap) const;
    // The average frame rate over the last few frames; 0 before any frame.
    double get_fps() const;

private:
    static constexpr int history_size = 10;

    Platform& m_platform;
    std::uint64_t m_last_tick_ms;
    // When the next frame may end, in milliseconds, kept with fractions so that a cap of
    // 30 gives 30 frames a second rather than 1000 / 33.
    double m_next_deadline_ms = 0;
    std::uint64_t m_history[history_size] = {};
    int m_history_count = 0;
    int m_history_next = 0;
};

} // namespace vorlix
