#pragma once

// Once per frame the event system takes every waiting event, ends the run on the close
// request, offers the others to the consumers by descending priority until one takes
// it, and turns an untaken Escape press into the pause toggle.

#include "engine/platform/input_event.h"
#include "engine/systems/base.h"

namespace vorlix {

// Mix-in: an object with a lifetime that is offered events from its construction on.
class EventConsumer : public virtual HasLifetime {
public:
    static ClassList const& static_classes();

    // True takes the event: nobody after this consumer sees it.
    virtual bool consume_event(Event const&) { return false; }
    // Asked anew at every dispatch; higher goes first.
    virtual int get_priority() const { return 0; }

protected:
    EventConsumer();
};

// Keeps its owner registered as a consumer while it lives.
class EventNotifyComponent final : public Component {
    VORLIX_OBJECT(EventNotifyComponent, Component)
public:
    void _attached(HasLifetime& attached_to) override;
    void _destroyed() override;

private:
    EventConsumer* m_registered = nullptr;
};

class EventSystem final : public System {
    VORLIX_OBJECT(EventSystem, System)
public:
    EventSystem();

    // The time factor that the pause toggle restores.
    double time_factor_backup;
    // False once the window's close request has been seen.
    bool continue_running = true;
    // The events processed in the current frame, in arrival order.
    std::vector<Event> frame_events;
    // The registered consumers, each once.
    std::vector<RefPtr<EventConsumer>> event_consumers;

    void process_events();
    // Offers one event to the consumers; true when one took it.
    bool consume_event_for_entities(Event const& event);

    void add_consumer(EventConsumer& consumer);
    void remove_consumer(EventConsumer& consumer);
};

} // namespace vorlix
