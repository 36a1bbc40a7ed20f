#include "app/feedback/feedback.h"

namespace vorlix {

Feedback::Feedback(SoundSink* sound, Records const* records)
    : m_sound(sound ? std::make_unique<SoundCues>(*sound, records) : nullptr), m_world(m_text),
      m_overlays(m_text, records) {
    if (m_sound)
        m_sound->on_mute_toggled = [this](bool muted) { m_overlays.show_sound_notice(muted); };
}

} // namespace vorlix
