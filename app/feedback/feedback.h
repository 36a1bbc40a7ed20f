#pragma once

// What the player sees and hears around the rules, each job a part of its own: the sounds
// and M (SoundCues), the effects in the field (WorldEffects), the overlays (Overlays), and
// the words they write (TextLayout). Each part listens to the rules (game/listener.h).
//
// It stays outside the rules: no entity, no log line, no draw from the game's generator,
// and nothing the rules read, so a game plays exactly the same with it and without.

#include "app/feedback/overlays.h"
#include "app/feedback/sound_cues.h"
#include "app/feedback/text_layout.h"
#include "app/feedback/world_effects.h"

#include <memory>

namespace vorlix {

class Records;

class Feedback {
public:
    // Needs the game's systems (after game().initialize_game()); sounds go to `sound` when
    // given, and the start and game-over screens show the `records` when given.
    explicit Feedback(SoundSink* sound = nullptr, Records const* records = nullptr);
    Feedback(Feedback const&) = delete;
    Feedback& operator=(Feedback const&) = delete;

    // The bright flashes (hits, blocks, the loss's glow, purchases) dimmed, from the next
    // one on.
    void set_soften_flashes(bool on);
    // What the controls card names.
    void set_controls(Bindings const& bindings, std::optional<SDL_GameControllerType> pad);

private:
    // In the order each part relies on those above it.
    TextLayout m_text;
    // First, so that M's notice shows in the frame of the key.
    std::unique_ptr<SoundCues> m_sound;
    WorldEffects m_world;
    Overlays m_overlays;
};

} // namespace vorlix
