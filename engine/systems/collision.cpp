#include "engine/systems/collision.h"

namespace vorlix {

void CollisionSystem::refresh_collisions() {}

} // namespace vorlix
