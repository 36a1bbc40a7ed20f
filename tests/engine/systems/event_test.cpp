/*
 * Checks how queued platform events reach consumers, and what the event system does with those
 * that none of them takes. Consumers write every offer into a shared journal and answer with a
 * fixed value, so the journal shows order and reach. Each test queues events for a numbered round
 * and then calls process() once per round. The recorded frame events, the running flag and the
 * game's time factor show the remaining effects.
 */
#include "support/game_fixture.h"
#include "support/probes.h"

namespace vorlix {
namespace {

using testing::GameFixture;
using testing::Journal;

class Consumer : public Entity, public EventConsumer {
    VORLIX_OBJECT(Consumer, Entity, EventConsumer)
public:
    Consumer(Journal* journal, std::string name, int priority, bool takes)
        : journal(journal), name(std::move(name)), priority(priority), takes(takes) {}

    // The entry holds the event type as a number, 1 for a key press. The extra action runs before
    // the answer is read from the member, so the consumer must stay alive even if that action
    // destroys it.
    bool consume_event(Event const& event) override {
        journal->push_back(name + " offered " + std::to_string(static_cast<int>(event.type)));
        if (on_event)
            on_event(event);
        return takes;
    }
    int get_priority() const override { return priority; }

    Journal* journal;
    std::string name;
    int priority;
    bool takes;
    std::function<void(Event const&)> on_event;
};

class EventTest : public GameFixture {
protected:
    EventSystem& events() { return *the_game().event; }
    void process() { events().process_events(); }
};

TEST_F(EventTest, consumers_are_offered_events_by_descending_priority_until_one_takes_it) {
    Journal journal;
    // Made in an order that differs from the priorities, so the order of creation cannot produce
    // the expected journal by chance.
    auto low = make<Consumer>(&journal, "low", -1, true);
    auto high = make<Consumer>(&journal, "high", 300, false);
    auto middle = make<Consumer>(&journal, "middle", 0, true);
    platform().queue_event(0, Event::key_press(SDLK_SPACE));
    process();
    // The highest refuses, the middle one takes the event, and the low one is never asked. A taken
    // event is still recorded for the frame.
    EXPECT_EQ(journal, (Journal{"high offered 1", "middle offered 1"}));
    EXPECT_EQ(events().frame_events.size(), 1u);
}

TEST_F(EventTest, a_consumer_is_registered_from_construction_until_destruction) {
    Journal journal;
    auto consumer = make<Consumer>(&journal, "c", 0, false);
    // Registration comes with construction: the consumer counts before it is spawned into the
    // world.
    EXPECT_EQ(events().event_consumers.size(), 1u);
    the_game().world->spawn_entity(consumer);
    consumer->destroy();
    EXPECT_TRUE(events().event_consumers.empty());
    platform().queue_event(0, Event::key_press(SDLK_SPACE));
    process();
    EXPECT_TRUE(journal.empty());
}

TEST_F(EventTest, the_close_request_stops_the_frame_events_where_it_stands) {
    Journal journal;
    auto consumer = make<Consumer>(&journal, "c", 0, false);
    platform().queue_event(0, Event::key_press(SDLK_UP));
    platform().queue_event(0, Event::close_request());
    platform().queue_event(0, Event::key_press(SDLK_DOWN));
    process();
    EXPECT_FALSE(events().continue_running);
    // The key before the close request is offered and recorded. The request itself is neither, and
    // the key after it is not reached.
    EXPECT_EQ(journal, (Journal{"c offered 1"}));
    ASSERT_EQ(events().frame_events.size(), 1u);
    EXPECT_EQ(events().frame_events[0].key, SDLK_UP);
}

TEST_F(EventTest, escape_toggles_the_pause_only_when_no_consumer_takes_it) {
    struct Case {
        char const* name;
        std::vector<Event> events;
        double start_factor;
        bool consumer_takes;
        double expected_factor;
    };
    std::vector<Case> const cases{
        {"press pauses", {Event::key_press(SDLK_ESCAPE)}, 1, false, 0},
        {"two presses resume", {Event::key_press(SDLK_ESCAPE), Event::key_press(SDLK_ESCAPE)}, 1, false, 1},
        {"a release changes nothing", {Event::key_release(SDLK_ESCAPE)}, 1, false, 1},
        {"a taken press changes nothing", {Event::key_press(SDLK_ESCAPE)}, 1, true, 1},
        {"a press while at 0 restores the backup", {Event::key_press(SDLK_ESCAPE)}, 0, false, 1},
        {"another key changes nothing", {Event::key_press(SDLK_SPACE)}, 1, false, 1},
    };
    // Counts the calls of process(), because an event is delivered in the round it was queued for.
    int frame = 0;
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        Journal journal;
        auto consumer = make<Consumer>(&journal, "c", 299, test.consumer_takes);
        the_game().time_factor = test.start_factor;
        // Set again for each case, since the event system is shared and an earlier pause has
        // written it. Starting at 0, a press must bring back this 1.
        events().time_factor_backup = 1;
        for (auto const& event : test.events)
            platform().queue_event(frame, event);
        process();
        ++frame;
        EXPECT_EQ(the_game().time_factor, test.expected_factor);
        // Every event is recorded, whether a consumer took it or it toggled the pause.
        EXPECT_EQ(events().frame_events.size(), test.events.size());
        // Destroying the consumer ends its registration, so it cannot take events in the next
        // case.
        the_game().world->spawn_entity(consumer);
        consumer->destroy();
    }
}

TEST_F(EventTest, a_pause_keeps_a_time_factor_other_than_one) {
    the_game().time_factor = 0.5;
    platform().queue_event(0, Event::key_press(SDLK_ESCAPE));
    platform().queue_event(1, Event::key_press(SDLK_ESCAPE));
    process();
    EXPECT_EQ(the_game().time_factor, 0);
    // The first press stores 0.5 and sets 0; the second puts the stored value back instead of a
    // plain 1.
    EXPECT_EQ(events().time_factor_backup, 0.5);
    process();
    EXPECT_EQ(the_game().time_factor, 0.5);
}

TEST_F(EventTest, a_consumer_made_during_an_event_sees_the_following_ones) {
    Journal journal;
    RefPtr<Consumer> late;
    auto maker = make<Consumer>(&journal, "maker", 0, false);
    maker->on_event = [&](Event const&) {
        // The maker is offered both events, so the check keeps it from making a second consumer.
        if (!late)
            late = make<Consumer>(&journal, "late", 10, false);
    };
    platform().queue_event(0, Event::key_press(SDLK_UP));
    platform().queue_event(0, Event::key_press(SDLK_DOWN));
    process();
    // The late consumer misses the event during which it was made. For the next one its priority
    // of 10 puts it ahead of the maker.
    EXPECT_EQ(journal, (Journal{"maker offered 1", "late offered 1", "maker offered 1"}));
}

TEST_F(EventTest, a_handler_may_destroy_consumers_including_itself) {
    Journal journal;
    auto victim = the_game().world->spawn_entity(make<Consumer>(&journal, "victim", 0, false));
    auto killer = the_game().world->spawn_entity(make<Consumer>(&journal, "killer", 5, true));
    // Plain pointers, because the strong ones are cleared before or during the handler. They are
    // used only while the world or the running dispatch still holds the objects.
    Consumer* raw_killer = killer.ptr();
    Consumer* raw_victim = victim.ptr();
    killer->on_event = [&](Event const&) {
        raw_victim->destroy();
        raw_killer->destroy();
        killer.clear(); // the dispatch copy keeps it valid until it has answered
    };
    victim.clear();
    platform().queue_event(0, Event::key_press(SDLK_UP));
    platform().queue_event(0, Event::key_press(SDLK_DOWN));
    process();
    // The second key finds no consumer left, but it is still recorded, which makes two frame
    // events.
    EXPECT_EQ(journal, (Journal{"killer offered 1"}));
    EXPECT_TRUE(events().event_consumers.empty());
    EXPECT_EQ(events().frame_events.size(), 2u);
}

TEST_F(EventTest, without_consumers_every_event_is_recorded) {
    platform().queue_event(0, Event::mouse_press(MouseButton::Left, 1, 2));
    platform().queue_event(0, Event::mouse_release(MouseButton::Left, 1, 2));
    // A default event, of no particular kind, is recorded like the others.
    platform().queue_event(0, Event{});
    process();
    EXPECT_EQ(events().frame_events.size(), 3u);
    EXPECT_EQ(the_game().time_factor, 1);
}

} // namespace
} // namespace vorlix
