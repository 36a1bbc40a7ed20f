#pragma once

// The shopkeeper who visits between waves: peeks in, walks on, waits three seconds for a
// click that opens the shop, and leaves when the shop closes or nobody clicked.

#include "engine/systems/event.h"
#include "engine/systems/rendering.h"

#include <optional>

namespace vorlix {

class ZubrikBoss final : public Entity, public EventConsumer {
    VORLIX_OBJECT(ZubrikBoss, Entity, EventConsumer)
public:
    static constexpr int size = 128;
    // Seconds the shopkeeper waits for a click once he stands at x 500.
    static constexpr double click_window = 3;

    // A span of the animation clock, in seconds.
    struct Keyframe {
        static constexpr std::string_view type_name = "Phase";
        double start;
        double duration;
        double end;
    };

    ZubrikBoss();

    RefPtr<VorlixSprite> sprite;
    // 1: arrival and click window; 2: the shop is open; 3: departure.
    int phase = 1;
    double anim1_time = 0.04;
    double animation_speed_multiplier = 1;
    bool flip_next_frame = false;
    // Seconds left to click; empty until the window opens.
    std::optional<double> click_timer;

    static Keyframe keyframe(std::optional<Keyframe> prev, double duration);
    // The shopkeeper standing in his click window, if one is.
    static RefPtr<ZubrikBoss> waiting_for_click();

    void _tick() override;
    bool consume_event(Event const& event) override;
    void open_menu();
    void menu_destroyed();
    void flip();

private:
    void tick_arrival(double d);
};

} // namespace vorlix
