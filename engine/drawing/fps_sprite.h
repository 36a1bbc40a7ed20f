#pragma once

// The frame-rate overlay: a plain sprite at the window's top-left corner, the UI group's
// first member.

#include "engine/drawing/layered_group.h"

namespace vorlix {

class FpsSprite final : public Sprite {
public:
    FpsSprite();
    // The shared 0x0 image the overlay shows while it is off.
    static RefPtr<Surface> const& empty();
    // Shows the measured frame rate while game().log_fps is true, nothing otherwise.
    void update();

private:
    // The whole frames per second the image shows; -1 while it shows nothing.
    long m_shown_fps = -1;
};

} // namespace vorlix
