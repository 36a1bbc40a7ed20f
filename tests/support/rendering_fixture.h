#pragma once

// A headless game for drawing tests: sprites shown through spawned entities, callbacks
// in every frame, and what each frame showed.

#include "engine/systems/rendering.h"
#include "support/game_fixture.h"
#include "support/probes.h"

#include <functional>
#include <vector>

namespace vorlix::testing {

class RenderingFixture : public GameFixture {
protected:
    RenderingSystem& renderer() { return *the_game().renderer; }
    LayeredGroup& world() { return renderer().group(RenderingGroup::DEFAULT); }
    LayeredGroup& ui() { return renderer().group(RenderingGroup::UI); }
    Surface& screen() { return platform().screen(); }

    // The index of the frame now running, counting from 0.
    int frame() { return platform().frames_started() - 1; }

    // Calls `function` with the frame's index in every frame, in the given phase.
    void each_frame(TickOrder order, std::function<void(int)> function) {
        the_game().ticking->add_tick_function([this, function = std::move(function)] { function(frame()); },
                                              order);
    }

    // A spawned entity at `location` showing `image` through a sprite it owns.
    RefPtr<VorlixSprite> show(RefPtr<Surface> image, Vector2 location, int layer = 0,
                              RenderingGroup group = RenderingGroup::DEFAULT) {
        auto entity = make<ProbeEntity>();
        entity->set_position(location);
        auto sprite = entity->attach_component(make_sprite(std::move(image), location, true, layer, group));
        the_game().world->spawn_entity(entity);
        return sprite;
    }
    static ProbeEntity& entity_of(VorlixSprite& sprite) {
        return dynamic_cast<ProbeEntity&>(*sprite.attached_entity());
    }

    // Whether the frame just rendered was shown whole.
    bool shown_whole() { return platform().last_presented() == std::vector<Rect>{Rect(0, 0, 1280, 720)}; }
};

} // namespace vorlix::testing
