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
    // The frames stood still from `from_ms` to `to_ms` (a hidden page): the next tick leaves
    // out the part of that time it has not measured yet, so that the first frame back is
    // not as long as the whole time away.
    void stood_still(std::uint64_t from_ms, std::uint64_t to_ms);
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

// The frame cap for a driver that cannot wait (a page, called at each refresh of its
// display): whether a frame runs now. Frames come only on the display's grid, so a frame
// due a little after a refresh runs at it (up to early_ms before its time), and one that
// comes up to a period late keeps the schedule, which then catches up: a cap of 45 on a
// 60 Hz display runs three refreshes in four. Only a frame later than a whole period starts
// a new schedule.
class FramePacer {
public:
    static constexpr double early_ms = 4;

    // Whether a frame runs at `now_ms` under `fps_cap` (0: every time); true counts it run.
    bool due(std::uint64_t now_ms, int fps_cap);

private:
    bool m_started = false;
    double m_next_ms = 0;
};

} // namespace vorlix
