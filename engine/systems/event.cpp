/*
 * Registers event consumers and offers them platform events in priority order until one takes the
 * event. Constructing a consumer attaches a component that adds it to the event system, and that
 * component's destruction removes it again. Events nobody takes can still toggle the pause on
 * Escape.
 */
#include "engine/systems/event.h"

#include "engine/game.h"

#include <algorithm>

namespace vorlix {

ClassList const& EventConsumer::static_classes() {
    static ClassList const list = make_class_list<EventConsumer, HasLifetime>();
    return list;
}

EventConsumer::EventConsumer() {
    attach_component(make<EventNotifyComponent>());
}

void EventNotifyComponent::_attached(HasLifetime& attached_to) {
    if (auto* consumer = dynamic_cast<EventConsumer*>(&attached_to)) {
        m_registered = consumer;
        game().event->add_consumer(*consumer);
    }
}

void EventNotifyComponent::_destroyed() {
    if (m_registered)
        game().event->remove_consumer(*m_registered);
    // Cleared so that a repeated call does not remove the consumer twice.
    m_registered = nullptr;
}

EventSystem::EventSystem() : time_factor_backup(game().time_factor) {}

void EventSystem::add_consumer(EventConsumer& consumer) {
    // A consumer added twice is listed once, so it gets each event once.
    if (std::find(event_consumers.begin(), event_consumers.end(), &consumer) == event_consumers.end())
        event_consumers.emplace_back(&consumer);
}

void EventSystem::remove_consumer(EventConsumer& consumer) {
    auto it = std::find(event_consumers.begin(), event_consumers.end(), &consumer);
    if (it != event_consumers.end())
        event_consumers.erase(it);
}

void EventSystem::process_events() {
    frame_events.clear();
    auto& the_game = game();
    for (auto const& event : the_game.platform().take_events()) {
        if (event.type == EventType::CloseRequest) {
            continue_running = false;
            // Events after the close request are neither offered nor recorded.
            return;
        }
        bool const taken = consume_event_for_entities(event);
        if (!taken && event.type == EventType::KeyPress && event.key == SDLK_ESCAPE) {
            // With a factor of 0.5, the first untaken Escape stores 0.5 and sets 0; the next
            // restores 0.5.
            if (the_game.time_factor != 0) {
                time_factor_backup = the_game.time_factor;
                the_game.time_factor = 0;
            } else {
                the_game.time_factor = time_factor_backup;
            }
        }
        // Taken events are recorded too, so presence here does not mean an event went unhandled.
        frame_events.push_back(event);
    }
}

bool EventSystem::consume_event_for_entities(Event const& event) {
    // One copy per event: consumers made or destroyed while it is offered do not disturb
    // the walk, and the copy keeps every listed consumer valid until it has answered.
    struct Offer {
        int priority;
        RefPtr<EventConsumer> consumer;
    };
    std::vector<Offer> offers;
    offers.reserve(event_consumers.size());
    for (auto const& consumer : event_consumers)
        offers.push_back({consumer->get_priority(), consumer});
    // Highest priority first; stability keeps ties in registration order, so A(1), B(5), C(5) are
    // asked as B, C, A.
    std::stable_sort(offers.begin(), offers.end(),
                     [](Offer const& a, Offer const& b) { return a.priority > b.priority; });
    for (auto const& offer : offers) {
        if (offer.consumer->consume_event(event))
            return true;
    }
    return false;
}

} // namespace vorlix
