/*
 * Passes a session's calls to the platform that owns the window and holds the owner's three
 * callbacks for its own lifetime. A picture size of zero means no window yet: only then do a mode
 * request or an opening reach the owner.
 */
#include "app/lent_platform.h"

namespace vorlix {

LentPlatform::LentPlatform(Platform& owner) : m_owner(owner) {
    m_window_mode = owner.window_mode();
    m_owner.on_window_mode_changed = [this](WindowMode const& mode) { window_mode_changed(mode); };
    m_owner.on_player_away = [this] { player_away(); };
    m_owner.on_frames_stood_still = [this](std::uint64_t from_ms, std::uint64_t to_ms) {
        frames_stood_still(from_ms, to_ms);
    };
}

LentPlatform::~LentPlatform() {
    m_owner.on_window_mode_changed = {};
    m_owner.on_player_away = {};
    m_owner.on_frames_stood_still = {};
}

void LentPlatform::ask_window_mode(WindowMode const& mode) {
    if (m_owner.picture_size() == Vector2{})
        m_owner.ask_window_mode(mode);
    m_window_mode = m_owner.window_mode();
}

void LentPlatform::switch_fullscreen(bool on) {
    m_owner.switch_fullscreen(on);
    m_window_mode = m_owner.window_mode();
}

void LentPlatform::open_window(std::string_view caption, int picture_width, int picture_height) {
    if (m_owner.picture_size() == Vector2{})
        m_owner.open_window(caption, picture_width, picture_height);
}

std::vector<Event> LentPlatform::fetch_events() {
    auto events = m_owner.take_events();
    // Looks at the owner's own events before the session's ending adds a close request below, so
    // that ending a session does not mark the window as closed.
    for (auto const& event : events)
        m_window_closed = m_window_closed || event.type == EventType::CloseRequest;
    if (m_ending)
        events.push_back(Event::close_request());
    return events;
}

} // namespace vorlix
