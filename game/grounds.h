#pragma once

// The game screen's scenery: two window-sized pictures over the moving sprites.

#include "engine/systems/rendering.h"

namespace vorlix {

class Foreground final : public Entity {
    VORLIX_OBJECT(Foreground, Entity)
public:
    Foreground();
    RefPtr<VorlixSprite> foreground;
};

class Objects final : public Entity {
    VORLIX_OBJECT(Objects, Entity)
public:
    Objects();
    RefPtr<VorlixSprite> objects;
};

} // namespace vorlix
