#pragma once

// The program's window lent to one session after another: a run played, a game watched,
// the next run. The window opens once, with the first session, and stays open between
// them; each session sees it through a LentPlatform of its own, which gives it back
// (its filter and its listeners) when the session lets go of it.

#include "engine/platform/platform.h"

namespace vorlix {

class LentPlatform final : public Platform {
public:
    // `owner` outlives this.
    explicit LentPlatform(Platform& owner);
    ~LentPlatform() override;
    LentPlatform(LentPlatform const&) = delete;
    LentPlatform& operator=(LentPlatform const&) = delete;

    // The window's own platform, for what only it has (its controls' table).
    Platform& owner() { return m_owner; }

    // The session's frames end at the next events, as if the window were closed; whether
    // it was asked, and whether the window was really closed, tell the two apart.
    void end_session() { m_ending = true; }
    bool ended_by_owner() const { return m_ending; }
    bool window_closed() const { return m_window_closed; }

    // Asked of the window only before it opens: a later session finds it as the player
    // left it.
    void ask_window_mode(WindowMode const& mode) override;
    // The player's switch (the options' row) reaches the open window.
    void switch_fullscreen(bool on) override;
    void open_window(std::string_view caption, int picture_width, int picture_height) override;
    Surface& screen() override { return m_owner.screen(); }
    void present(std::span<Rect const> areas) override { m_owner.present(areas); }
    Vector2 picture_size() const override { return m_owner.picture_size(); }
    std::uint32_t pixel_format() const override { return m_owner.pixel_format(); }
    bool touch_screen() const override { return m_owner.touch_screen(); }
    std::uint64_t ticks_ms() override { return m_owner.ticks_ms(); }
    void delay_ms(std::uint32_t milliseconds) override { m_owner.delay_ms(milliseconds); }

protected:
    std::vector<Event> fetch_events() override;

private:
    Platform& m_owner;
    bool m_ending = false;
    bool m_window_closed = false;
};

} // namespace vorlix
