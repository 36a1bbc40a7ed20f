#pragma once

// What the window says around a kept game watched: while the games of its run before it play
// unseen, a line that the game is being prepared, over the picture the window last showed;
// then, over the game, a label that it is a recorded game and how to leave it, until it ends.

#include "app/feedback/effects.h"
#include "app/feedback/text_layout.h"
#include "engine/platform/platform.h"
#include "engine/platform/replay/replay_platform.h"

#include <string_view>

namespace vorlix {

class WatchScreen {
public:
    static constexpr std::string_view preparing_words = "PRÉPARATION DE LA PARTIE…";
    static constexpr std::string_view label_words = "PARTIE ENREGISTRÉE · ÉCHAP POUR QUITTER";
    // Where the label lies: centred along the top edge, between the wave's corner and the
    // life counter, above the coins' lane and clear of the score along the bottom.
    static constexpr int label_top = 12;

    // Made once the session watching on `replay` has begun; the label shows from the first
    // frame shown up to the last recorded one, in which the kept game ends.
    explicit WatchScreen(ReplayPlatform const& replay);
    WatchScreen(WatchScreen const&) = delete;
    WatchScreen& operator=(WatchScreen const&) = delete;

    // The line over the window's picture, dimmed, and shown at once: the frames that follow
    // show nothing until the game does.
    void show_preparing(Platform& window) const;
    // Whether the label shows in the frame drawn last.
    bool label_shown() const;

private:
    TextLayout m_text;
    RefPtr<Surface> m_label_picture;
    RefPtr<Sprite> m_label;
    ReplayPlatform const& m_replay;
    FrameHook m_hook;
};

} // namespace vorlix
