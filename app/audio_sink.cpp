#include "app/audio_sink.h"

#include "engine/core/contract.h"

#include <string>

namespace vorlix {

void AudioSink::play(std::string_view name) {
    auto const sound = sound_named(name);
    verify(sound.has_value(), "The feedback only names sounds the audio module has.");
    m_audio.play(*sound);
}

void AudioSink::music(std::string_view name) {
    if (name.empty())
        return m_audio.stop_music();
    auto const loop = music_named(name);
    verify(loop.has_value(), "The feedback only names loops the audio module has.");
    m_audio.play_music(*loop);
}

bool AudioSink::toggle_mute() {
    m_audio.toggle_mute();
    if (on_mute_changed)
        on_mute_changed(m_audio.muted());
    return m_audio.muted();
}

} // namespace vorlix
