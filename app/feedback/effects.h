#pragma once

// The pieces every part of the feedback is made of: a hook that runs once a frame before
// drawing, plain sprites shown and hidden by giving them a picture, and pictures that play
// once and go.

#include "engine/systems/rendering.h"
#include "engine/systems/ticking.h"
#include "engine/systems/world.h"

#include <functional>
#include <vector>

namespace vorlix {

// A function run in every frame's PRE_RENDER phase, after the rules' ticks, from its making
// until it goes. Dropped without a log line: the feedback never writes one.
class FrameHook {
public:
    explicit FrameHook(std::function<void()> function);
    ~FrameHook();
    FrameHook(FrameHook const&) = delete;
    FrameHook& operator=(FrameHook const&) = delete;

private:
    RefPtr<TickEntry> m_tick;
};

// Where an entity was last drawn: its sprite's rectangle at the picture's size.
Rect drawn_area(Entity const& entity);
Vector2 centre_of(Rect const& area);

// Gives `sprite` this picture at (x, y), marking it for drawing only when something changed.
void show_picture(Sprite& sprite, RefPtr<Surface> const& image, int x, int y);
// An empty picture draws nothing.
void hide_picture(Sprite& sprite);
// A sprite of the UI group on `layer`, showing nothing until it is given a picture.
RefPtr<Sprite> ui_sprite(int layer);

// Pictures that play once and go, each a sprite of its own in one rendering group.
class Effects {
public:
    explicit Effects(RenderingGroup group) : m_group(group) {}
    ~Effects();
    Effects(Effects const&) = delete;
    Effects& operator=(Effects const&) = delete;

    // `animate` sets the sprite's picture and place for its age in seconds; shown at age 0
    // in the frame it is made, it ages from the next one. `on_end` runs when it goes.
    void add(int layer, double duration, std::function<void(Sprite&, double age)> animate,
             std::function<void()> on_end = {});
    // Every effect goes at once, without its ending.
    void clear();
    // Ages every effect by the frame's time.
    void update(double delta_time);

private:
    struct Effect {
        RefPtr<Sprite> sprite;
        double age = 0;
        double duration = 0;
        std::function<void(Sprite&, double age)> animate;
        std::function<void()> on_end;
        bool fresh = true;
    };

    RenderingGroup m_group;
    std::vector<Effect> m_effects;
};

} // namespace vorlix
