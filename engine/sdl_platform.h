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

private:
    SDL_Window* m_window = nullptr;
    RefPtr<Surface> m_screen;
};

} // namespace vorlix
