#include "game/grounds.h"

#include "engine/assets.h"

namespace vorlix {

namespace {

// Made on the layer first, then attached, so the picture joins its layer directly.
RefPtr<VorlixSprite> scenery_sprite(char const* picture, int layer) {
    auto sprite = make_sprite(assets::grounds(picture), {0, 0});
    sprite->layer = layer;
    return sprite;
}

} // namespace

Foreground::Foreground() {
    foreground = attach_component(scenery_sprite("foreground.png", 200));
}

Objects::Objects() {
    objects = attach_component(scenery_sprite("objects.png", 100));
}

} // namespace vorlix
