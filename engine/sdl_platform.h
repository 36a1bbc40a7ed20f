#pragma once

#include "engine/platform.h"

struct SDL_Window;

namespace vorlix {

// The production platform: an SDL2 window, its event queue and its clock.
class SdlPlatform final : public Platform {
public:
    // Initialises SDL's video; throws FatalError naming the problem when there is no display.
    SdlPlatform();
    ~SdlPlatform() override;

    void open_window(std::string_view caption, int width, int height) override;
    Surface& screen() override;
    void present(std::span<Rect const> areas) override;
    Vector2 window_size() const override;
    std::uint32_t pixel_format() const override;
    std::uint64_t ticks_ms() override;
    void delay_ms(std::uint32_t milliseconds) override;

protected:
    std::vector<Event> fetch_events() override;

    // Assumed when the display does not tell its refresh rate.
    static constexpr int default_refresh_rate = 60;
    // The refresh period that frames are shown at when vertical sync cannot be had; 0
    // while vertical sync paces them.
    double refresh_wait_ms() const { return m_refresh_wait_ms; }

private:
    void wait_for_refresh();

    SDL_Window* m_window = nullptr;
    RefPtr<Surface> m_screen;
    double m_refresh_wait_ms = 0;
    std::uint64_t m_refresh_epoch = 0;
};

} // namespace vorlix
