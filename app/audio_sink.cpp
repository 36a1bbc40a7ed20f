/*
 * Passes sound requests on to the audio module, with two additions: an empty music name stops the
 * music, and each mute change is reported to on_mute_changed.
 */
#include "app/audio_sink.h"

namespace vorlix {

SoundNames game_sounds() {
    return {
        .effects = {"shot", "coin_hit_gold", "coin_hit_wizard", "wizard_tremble", "wizard_shot",
                    "shot_blocked", "loss", "shopkeeper_arrives", "shop_open", "shop_close", "purchase",
                    "purchase_refused", "button", "new_wave", "record"},
        .loops = {"music_menu", "music_play"},
    };
}

void AudioSink::play(std::string_view name) {
    m_audio.play(name);
}

void AudioSink::music(std::string_view name) {
    if (name.empty())
        return m_audio.stop_music();
    m_audio.play_music(name);
}

bool AudioSink::toggle_mute() {
    m_audio.toggle_mute();
    // Called after the toggle, so it gets the new state.
    if (on_mute_changed)
        on_mute_changed(m_audio.muted());
    return m_audio.muted();
}

} // namespace vorlix
