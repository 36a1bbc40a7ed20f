/*
 * Draws the label as a sprite that a frame hook shows or hides by the replay's frame count, and
 * the preparing line straight onto the window's surface, which is presented at once.
 */
#include "app/watch_screen.h"

#include "app/feedback/effect_pictures.h"
#include "app/feedback/overlays.h"

#include <span>

namespace vorlix {

WatchScreen::WatchScreen(ReplayPlatform const& replay)
    : m_label(ui_sprite(Overlays::notice_layer)), m_replay(replay), m_hook([this] {
          // Both bounds are left out: with a first_shown() of 100 and a frame_count() of 500, the
          // label shows from 101 to 499.
          int const played = m_replay.frames_played();
          if (played > m_replay.first_shown() && played < m_replay.frame_count())
              show_picture(*m_label, m_label_picture, (1280 - m_label_picture->width()) / 2, label_top);
          else
              hide_picture(*m_label);
      }) {
    // The hook reads this picture, so it must exist before the first frame runs.
    auto const line = m_text.text(TextLayout::hud_size, label_words, {255, 255, 255});
    m_label_picture = TextLayout::panel(std::span(&line, 1), {4, 0, 4}, {0, 0, 0, 150});
}

void WatchScreen::show_preparing(Platform& window) const {
    Surface& screen = window.screen();
    screen.blit(*effect_pictures::panel(screen.width(), screen.height(), {0, 0, 0, 165}), 0, 0);
    auto const line = m_text.text(TextLayout::hint_size, preparing_words, {255, 255, 255});
    screen.blit(*line, (screen.width() - line->width()) / 2, (screen.height() - line->height()) / 2);
    Rect const whole = screen.rect();
    window.present(std::span(&whole, 1));
}

bool WatchScreen::label_shown() const {
    return m_label->image == m_label_picture;
}

} // namespace vorlix
