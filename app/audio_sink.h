#pragma once

// The feedback's sounds, named as the feedback names them, played by the audio module.

#include "app/feedback/sound_cues.h"
#include "engine/audio/audio.h"

#include <functional>
#include <string_view>

namespace vorlix {

// The game's fifteen effects and two loops, named as the feedback names them; their files
// are assets/sounds/<name>.ogg (docs/sounds.md tells what each is for).
SoundNames game_sounds();

class AudioSink final : public SoundSink {
public:
    explicit AudioSink(Audio& audio) : m_audio(audio) {}

    void play(std::string_view name) override;
    void music(std::string_view name) override;
    bool toggle_mute() override;

    // Told after M mutes or unmutes, so the choice can be kept.
    std::function<void(bool muted)> on_mute_changed;

private:
    Audio& m_audio;
};

} // namespace vorlix
