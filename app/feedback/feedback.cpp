/*
 * Joins sounds, field effects and overlays around one shared text layout, and hands settings on to
 * the parts that use them.
 */
#include "app/feedback/feedback.h"

namespace vorlix {

Feedback::Feedback(SoundSink* sound, Records const* records)
    : m_sound(sound ? std::make_unique<SoundCues>(*sound, records) : nullptr), m_world(m_text),
      m_overlays(m_text, records) {
    // Without a sink there are no cues, so nothing calls for the notice.
    if (m_sound)
        m_sound->on_mute_toggled = [this](bool muted) { m_overlays.show_sound_notice(muted); };
}

void Feedback::set_soften_flashes(bool on) {
    m_world.set_soften_flashes(on);
    m_overlays.set_soften_flashes(on);
}

void Feedback::set_controls(Bindings const& bindings, std::optional<SDL_GameControllerType> pad) {
    m_overlays.set_controls(bindings, pad);
}

} // namespace vorlix
