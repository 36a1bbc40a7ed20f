#pragma once

// Rectangle-overlap collisions between hit boxes, told once per contact.

#include "engine/systems/base.h"

namespace vorlix {

class CollisionSystem final : public System {
    VORLIX_OBJECT(CollisionSystem, System)
public:
    void refresh_collisions();
};

} // namespace vorlix
