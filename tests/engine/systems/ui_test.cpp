/*
 * Checks the tree of UI elements and the widgets built on it: text blocks, buttons and images.
 * Elements govern others, which makes them their owners, and a POST_ENTITY pass starts from the
 * roots, hands out one layer per level and brings sprites up to date. Setters mostly just mark an
 * element, so tests often compare its state before and after tick_ui(). Probe elements record what
 * the tree asks of them. Button tests set the pointer with point_at() and call consume_event()
 * themselves; the last two tests run real frames with queued events and read the screen.
 */
#include "engine/systems/ui.h"
#include "support/palette.h"

#include "support/game_fixture.h"
#include "support/probes.h"

#include <algorithm>

namespace vorlix {
namespace {

using testing::GameFixture;
using testing::Journal;
using testing::ProbeEntity;

using namespace testing::palette;

// Records what the tree asks of an element.
class ProbeElement : public UIElement {
    VORLIX_OBJECT(ProbeElement, UIElement)
public:
    // `dirty` as each update saw it, right after the base step.
    std::vector<bool> dirty_seen;
    // The value -1 means that no pass has given the element a layer yet.
    int layer = -1;
    // Elements are compared by address only, so an entry may point to one that is already
    // destroyed.
    std::vector<UIElement*> removed;

    void _update_dirty_state() override {
        // The base step has to come first: it finds in-place edits of the position and sets the
        // dirty mark that is recorded next.
        UIElement::_update_dirty_state();
        dirty_seen.push_back(dirty);
    }
    void _change_layer(int new_layer) override { layer = new_layer; }
    void _governed_element_removed(UIElement& element) override { removed.push_back(&element); }
};

// Sees whatever the widgets leave untaken.
class Bystander : public Component, public EventConsumer {
    VORLIX_OBJECT(Bystander, Component, EventConsumer)
public:
    std::vector<EventType> seen;
    // Returning false leaves the event untaken, so the bystander never hides it from other
    // consumers.
    bool consume_event(Event const& event) override {
        seen.push_back(event.type);
        return false;
    }
};

// Font rendering must start before the game and end after it.
class FontSession {
protected:
    fonts::FontModule m_fonts;
};

// Base classes are constructed in the order listed and destroyed in reverse, so FontSession has to
// stay ahead of GameFixture.
class UITest : private FontSession, public GameFixture {
protected:
    static RefPtr<Surface> filled(int width, int height, Color color) {
        auto surface = Surface::create(width, height);
        surface->fill(color);
        return surface;
    }
    // Widget sizes are vectors of doubles, so a surface's whole-number size is converted to
    // compare with them.
    static Vector2 size_of(Surface const& surface) {
        return {static_cast<double>(surface.width()), static_cast<double>(surface.height())};
    }
    // One POST_ENTITY pass, as in a frame.
    void tick_ui() { the_game().ticking->run_ticks(TickOrder::POST_ENTITY); }
    // Moves the pointer as the platform would report it.
    void point_at(int x, int y) {
        // The motion is queued for the current frame number so that take_events() delivers it
        // right away. The returned events are dropped: the pointer has moved, but no consumer
        // hears of it.
        platform().move_pointer(platform().frames_started(), x, y);
        platform().take_events();
    }
    static bool in_ui_group(VorlixSprite& sprite) {
        return game().renderer->group(RenderingGroup::UI).has(sprite);
    }
};

using UIElementTest = UITest;
using TextBlockTest = UITest;
using ButtonTest = UITest;
using ImageTest = UITest;
using UIFrameTest = UITest;

TEST_F(UIElementTest, widgets_carry_their_type_names) {
    auto element = make<UIElement>();
    auto text = make<TextBlock>("A");
    // The type name is plain "Button", whatever the kind of child given as the template argument.
    auto button = make<Button<TextBlock>>(Vector2{10, 10}, filled(1, 1, RED));
    auto image = make<Image>(filled(1, 1, RED));
    struct Case {
        HasLifetime* object;
        std::string_view type_name;
    };
    for (auto const& [object, type_name] : {Case{element.ptr(), "UIElement"}, Case{text.ptr(), "TextBlock"},
                                            Case{button.ptr(), "Button"}, Case{image.ptr(), "Image"}}) {
        EXPECT_EQ(object->type_name(), type_name);
        EXPECT_EQ(object->to_string(), "<Component " + std::string(type_name) + ">");
    }
    // The class list must contain the bases of the button's own bases too, and EventConsumer,
    // which is not a UI element.
    auto const& classes = button->classes();
    for (auto type : {std::type_index(typeid(UIElement)), std::type_index(typeid(EventConsumer)),
                      std::type_index(typeid(Component))})
        EXPECT_NE(std::find(classes.begin(), classes.end(), type), classes.end());
}

TEST_F(UIElementTest, a_root_lays_out_its_tree_one_layer_per_level) {
    // Created before its root: still given its layer by the root in the same pass.
    auto early = make<ProbeElement>();
    auto root = make<ProbeElement>();
    auto child = root->govern(make<ProbeElement>());
    auto grandchild = child->govern(make<ProbeElement>());
    auto sibling = root->govern(make<ProbeElement>());
    grandchild->govern(early);
    auto other_root = make<ProbeElement>();
    auto other_child = other_root->govern(make<ProbeElement>());

    tick_ui();

    struct Case {
        char const* name;
        ProbeElement& element;
        int layer;
    };
    // An element's layer is the number of governors above it: early has grandchild, child and root
    // above it, which makes 3. Each root starts again at 0, so a second tree does not continue the
    // first one's count.
    for (auto const& test :
         {Case{"root", *root, 0}, Case{"child", *child, 1}, Case{"grandchild", *grandchild, 2},
          Case{"sibling", *sibling, 1}, Case{"early great-grandchild", *early, 3},
          Case{"second root", *other_root, 0}, Case{"its child", *other_child, 1}}) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(test.element.layer, test.layer);
    }
}

TEST_F(UIElementTest, a_tick_sees_position_changes_and_leaves_the_element_clean) {
    struct Case {
        char const* name;
        std::function<void(UIElement&)> change;
        bool dirty;
    };
    // There are two ways to become dirty. set_position() marks without comparing, so even the same
    // value counts. An edit through position() is noticed only in the next pass, by comparison
    // with the position that pass last saw; a value changed and put back in between goes
    // unnoticed.
    std::vector<Case> const cases{
        {"nothing", [](UIElement&) {}, false},
        {"assigned a new value",
         [](UIElement& e) {
             e.set_position({4, 5});
         },
         true},
        {"assigned the same value", [](UIElement& e) { e.set_position(e.position()); }, true},
        {"edited in place", [](UIElement& e) { e.position().x += 0.5; }, true},
        {"edited and restored",
         [](UIElement& e) {
             e.position().y = 7;
             e.position().y = 0;
         },
         false},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        auto element = make<ProbeElement>();
        EXPECT_TRUE(element->dirty);
        tick_ui();
        ASSERT_EQ(element->dirty_seen, std::vector<bool>{true}) << "a new element is dirty in its first tick";
        EXPECT_FALSE(element->dirty);
        test.change(*element);
        tick_ui();
        EXPECT_EQ(element->dirty_seen.back(), test.dirty);
        EXPECT_FALSE(element->dirty);
        // Destroyed so that the passes of later cases do not tick it as well.
        element->destroy();
    }
}

TEST_F(UIElementTest, every_in_place_edit_is_seen_once) {
    auto element = make<ProbeElement>();
    tick_ui();
    element->position().x = 10;
    tick_ui();
    element->position().x = 20;
    tick_ui();
    tick_ui();
    // The passes see x as 0, 10, 20 and 20. The first is dirty because the element is new, the
    // next two because x differs from last_pos, and the fourth is not, which holds only if each
    // pass stores the position it has seen.
    EXPECT_EQ(element->dirty_seen, (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(element->last_pos, (Vector2{20, 0}));
}

TEST_F(UIElementTest, govern_hands_back_the_element_listed_last_and_owned) {
    auto root = make<ProbeElement>();
    auto first = make<ProbeElement>();
    auto second = make<Image>(filled(2, 2, RED));
    EXPECT_EQ(root->govern(first), first);
    // The result keeps the widget's own type, so a caller can create, govern and store an Image in
    // one expression without a cast.
    RefPtr<Image> const returned = root->govern(second);
    EXPECT_EQ(returned, second);
    EXPECT_EQ(root->governed_elements(), (std::vector<RefPtr<UIElement>>{first, second}));
    EXPECT_EQ(second->governor(), root.ptr());
    EXPECT_EQ(second->attached_to(), root.ptr());
    auto const& owned = root->components();
    EXPECT_NE(std::find(owned.begin(), owned.end(), second.ptr()), owned.end());
    EXPECT_EQ(root->governed_elements().size(), 2u) << "governing twice changes nothing";
    // Governing an element again must not list it twice, or the tree would visit it twice.
    root->govern(second);
    EXPECT_EQ(root->governed_elements().size(), 2u);
}

TEST_F(UIElementTest, a_governed_element_destroyed_on_its_own_leaves_the_tree) {
    auto root = make<ProbeElement>();
    auto doomed = root->govern(make<ProbeElement>());
    auto kept = root->govern(make<ProbeElement>());
    doomed->destroy();
    EXPECT_EQ(root->governed_elements(), std::vector<RefPtr<UIElement>>{kept});
    // The governor is told about the loss through _governed_element_removed(), so a widget that
    // keeps its own pointer to a child can let go of it.
    EXPECT_EQ(root->removed, std::vector<UIElement*>{doomed.ptr()});
    EXPECT_EQ(doomed->governor(), nullptr);
    auto const& owned = root->components();
    EXPECT_EQ(std::find(owned.begin(), owned.end(), doomed.ptr()), owned.end());
}

TEST_F(UIElementTest, destroying_a_governor_destroys_its_tree_without_reporting_it) {
    auto root = make<ProbeElement>();
    auto child = root->govern(make<ProbeElement>());
    auto grandchild = child->govern(make<ProbeElement>());
    root->destroy();
    // The destruction goes all the way down, and the tick entries go with their elements. No
    // removal is reported, since each governor is itself on its way out and has no tree left to
    // keep in order.
    for (auto* element : {root.ptr(), child.ptr(), grandchild.ptr()}) {
        EXPECT_FALSE(element->is_alive());
        EXPECT_TRUE(element->tick_entry()->is_destroyed());
        EXPECT_TRUE(element->removed.empty());
    }
    // Components go in no defined order; the text forms show who owned whom.
    std::vector<std::string> expected{
        "Destroying <Component ProbeElement>",
        "Destroying <Component TickEntry attached to <Component ProbeElement>>",
        "Destroying <Component ProbeElement attached to <Component ProbeElement>>",
        "Destroying <Component TickEntry attached to <Component ProbeElement attached to <Component "
        "ProbeElement>>>",
        "Destroying <Component ProbeElement attached to <Component ProbeElement attached to <Component "
        "ProbeElement>>>",
        "Destroying <Component TickEntry attached to <Component ProbeElement attached to <Component "
        "ProbeElement "
        "attached to <Component ProbeElement>>>>",
    };
    auto lines = log();
    // The test stops here if the log is empty, because front() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    // Only the first line has a fixed place: the root announces itself before its components. The
    // rest is compared after sorting both lists, which still checks that each element and each
    // entry is logged exactly once.
    EXPECT_EQ(lines.front(), expected.front());
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
}

TEST_F(UIElementTest, a_released_element_lives_on_as_a_root) {
    auto root = make<ProbeElement>();
    auto child = root->govern(make<ProbeElement>());
    auto grandchild = child->govern(make<ProbeElement>());
    auto stranger = make<ProbeElement>();

    root->release_governed(*stranger);
    // Only direct children can be released: grandchild is governed by child, so root must leave it
    // alone.
    root->release_governed(*grandchild);
    EXPECT_TRUE(root->removed.empty()) << "releasing what it does not govern does nothing";

    root->release_governed(*child);
    EXPECT_TRUE(child->is_alive());
    EXPECT_EQ(child->governor(), nullptr);
    EXPECT_EQ(child->attached_to(), nullptr);
    EXPECT_TRUE(root->governed_elements().empty());
    EXPECT_EQ(root->removed, std::vector<UIElement*>{child.ptr()});
    tick_ui();
    // The released child counts as a root from the next pass on and takes layer 0; its own subtree
    // came along, so grandchild is at 1 and no longer at 2.
    EXPECT_EQ(child->layer, 0);
    EXPECT_EQ(grandchild->layer, 1);
    root->destroy();
    EXPECT_TRUE(child->is_alive());
}

TEST_F(UIElementTest, governing_an_element_that_has_a_governor_moves_it) {
    auto first = make<ProbeElement>();
    auto second = make<ProbeElement>();
    auto element = first->govern(make<ProbeElement>());
    // The element changes hands without a release by the caller. The old governor is told, as with
    // any other removal, and no longer owns the element, so destroying it afterwards does no harm
    // to the element.
    second->govern(element);
    EXPECT_EQ(element->governor(), second.ptr());
    EXPECT_TRUE(first->governed_elements().empty());
    EXPECT_EQ(first->removed, std::vector<UIElement*>{element.ptr()});
    first->destroy();
    EXPECT_TRUE(element->is_alive());
}

TEST_F(UIElementTest, governing_needs_two_live_elements_and_no_loop) {
    struct Case {
        char const* name;
        bool governor_alive;
        bool element_alive;
        char const* message;
    };
    // Each row spoils one side only, so the message shows which check failed. After the failure
    // both elements must be as before: nothing listed and no governor set.
    for (auto const& test : {Case{"dead governor", false, true, "The entity/system must be alive."},
                             Case{"destroyed element", true, false, "The component must be alive."}}) {
        SCOPED_TRACE(test.name);
        auto governor = make<ProbeElement>();
        auto element = make<ProbeElement>();
        if (!test.governor_alive)
            governor->destroy();
        if (!test.element_alive)
            element->destroy();
        EXPECT_CONTRACT_FAILURE(governor->govern(element), test.message);
        EXPECT_TRUE(governor->governed_elements().empty());
        EXPECT_EQ(element->governor(), nullptr);
    }
    auto root = make<ProbeElement>();
    auto child = root->govern(make<ProbeElement>());
    EXPECT_CONTRACT_FAILURE(root->govern(root), "An element cannot govern itself or one of its governors.");
    // Root already governs child, so the reverse link would close a circle, and a walk from the
    // root down would never end.
    EXPECT_CONTRACT_FAILURE(child->govern(root), "An element cannot govern itself or one of its governors.");
    EXPECT_EQ(root->governor(), nullptr);
}

TEST_F(TextBlockTest, has_the_size_of_its_rendered_text_from_construction) {
    auto text = make<TextBlock>("SCORE : 12");
    auto const expected = fonts::default_font().render("SCORE : 12", {255, 255, 255});
    EXPECT_EQ(text->size(), size_of(*expected));
    EXPECT_GT(text->size().x, 0);
    // The text is rendered during construction, so size() can be used for layout before the first
    // tick and nothing is left to render.
    EXPECT_FALSE(text->image_dirty);
    EXPECT_TRUE(in_ui_group(*text->sprite()));
    // The text block moves its sprite itself in its tick, so the sprite must not follow the entity
    // on its own.
    EXPECT_FALSE(text->sprite()->auto_update);
    EXPECT_EQ(text->sprite()->image->pixel(0, 0).a, 0) << "no background: transparent";

    auto boxed = make<TextBlock>("SCORE : 12", &fonts::default_font(), Color{255, 255, 255}, BLUE);
    EXPECT_EQ(boxed->sprite()->image->pixel(0, 0), BLUE);
}

TEST_F(TextBlockTest, a_new_text_keeps_the_old_size_until_the_next_update) {
    auto text = make<TextBlock>("7");
    Vector2 const short_size = text->size();
    text->set_text("ENNEMIS : 1234");
    // set_text() only marks the image, so a layout that reads size() right after it still gets the
    // old width. Call force_update() when the new size is needed at once.
    EXPECT_EQ(text->size(), short_size);
    EXPECT_TRUE(text->image_dirty);
    tick_ui();
    Vector2 const long_size = text->size();
    EXPECT_GT(long_size.x, short_size.x);

    text->set_text("7");
    text->force_update();
    EXPECT_EQ(text->size(), short_size);
    EXPECT_TRUE(text->dirty) << "stays dirty until its tick, so a move right after reaches the sprite";
    // This edit comes after the forced rendering. Had force_update() cleared the dirty mark, the
    // sprite's position would depend on the comparison with last_pos alone.
    text->position() = {12.5, 30};
    tick_ui();
    EXPECT_EQ(text->sprite()->position(), (Vector2{12.5, 30}));
    EXPECT_FALSE(text->dirty);
}

TEST_F(TextBlockTest, renders_again_only_when_a_value_changes) {
    auto other_font = Font::create(40);
    struct Case {
        char const* name;
        std::function<void(TextBlock&)> change;
        bool renders;
    };
    // The first rows repeat the values the constructor uses by default, which shows that each
    // setter compares before it marks. A move reaches the sprite without a new rendering.
    // force_update() renders without comparing, so it makes a new image even of the same text.
    std::vector<Case> const cases{
        {"nothing", [](TextBlock&) {}, false},
        {"same text", [](TextBlock& t) { t.set_text("ACHETER"); }, false},
        {"same font", [](TextBlock& t) { t.set_font(&fonts::default_font()); }, false},
        {"same colour",
         [](TextBlock& t) {
             t.set_color({255, 255, 255});
         },
         false},
        {"same background", [](TextBlock& t) { t.set_background(std::nullopt); }, false},
        {"a move", [](TextBlock& t) { t.position().x = 3; }, false},
        {"new text", [](TextBlock& t) { t.set_text("FERMER"); }, true},
        {"new font", [&](TextBlock& t) { t.set_font(other_font); }, true},
        {"new colour", [](TextBlock& t) { t.set_color(RED); }, true},
        {"new background", [](TextBlock& t) { t.set_background(BLUE); }, true},
        {"force_update", [](TextBlock& t) { t.force_update(); }, true},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        auto text = make<TextBlock>("ACHETER");
        tick_ui();
        // Holding the old image keeps its memory in use, so a new image cannot end up at the same
        // address and look unchanged.
        auto const before = text->sprite()->image;
        // Cleared so that a mark found after the tick can only come from the change under test.
        text->sprite()->dirty = 0;
        test.change(*text);
        tick_ui();
        EXPECT_EQ(text->sprite()->image != before, test.renders);
        if (test.renders) {
            EXPECT_EQ(text->sprite()->dirty, 1) << "a new image is marked for redraw";
        }
        text->destroy();
    }
}

TEST_F(ButtonTest, centres_its_child_keeping_halves_of_a_pixel) {
    struct Case {
        char const* name;
        Vector2 child_size;
        Vector2 child_position;
    };
    // The button lies at {100, 200} and measures 210 by 100. A 60 by 17 label goes to 100 + (210 -
    // 60) / 2 = 175 and 200 + (100 - 17) / 2 = 241.5, with the half kept. A label wider than the
    // button would get a negative margin, (210 - 300) / 2 = -45; it is placed at the button's own
    // edge, 100, instead.
    std::vector<Case> const cases{
        {"smaller label", {60, 17}, {175, 241.5}},
        {"wider label", {300, 17}, {100, 241.5}},
        {"larger both ways", {300, 120}, {100, 200}},
        {"same size", {210, 100}, {100, 200}},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        auto button = make<Button<Image>>(Vector2{210, 100}, filled(1, 1, GREEN),
                                          make<Image>(filled(1, 1, RED), test.child_size));
        button->position() = {100, 200};
        tick_ui();
        EXPECT_EQ(button->child()->position(), test.child_position);
        EXPECT_EQ(button->child()->sprite()->position(), test.child_position)
            << "updated by the button at once";
        EXPECT_EQ(button->background_sprite()->position(), (Vector2{100, 200}));
        // The one-pixel background is stretched to the button's size, so the given image need not
        // match it.
        EXPECT_EQ(size_of(*button->background_sprite()->image), (Vector2{210, 100}));
        EXPECT_EQ(button->background_sprite()->layer, 0);
        EXPECT_EQ(button->child()->sprite()->layer, 1);
        button->destroy();
    }
}

TEST_F(ButtonTest, follows_a_label_whose_text_changes) {
    auto label = make<TextBlock>("PAS ASSEZ D'ENNEMIS");
    auto button = make<Button<TextBlock>>(Vector2{210, 100}, filled(1, 1, GREEN), label);
    tick_ui();
    button->child()->set_text("ACHETER");
    tick_ui();
    Vector2 const size = label->size();
    // The label is rendered and centred within one pass: the position has to match the new size,
    // not the one from before set_text(). The button was never moved, so the margins are the whole
    // position.
    EXPECT_EQ(label->position(), (Vector2{(210 - size.x) / 2, (100 - size.y) / 2}));
    EXPECT_TRUE(label->is_alive());
}

TEST_F(ButtonTest, a_label_that_leaves_leaves_the_button_without_a_child) {
    auto button = make<Button<TextBlock>>(Vector2{210, 100}, filled(1, 1, GREEN), make<TextBlock>("FERMER"));
    auto label = button->child();
    label->destroy();
    // child() gives null as soon as the label is gone, without waiting for a tick, and the
    // following pass has to cope with a button that has nothing to centre.
    EXPECT_EQ(button->child(), nullptr);
    tick_ui();
    EXPECT_TRUE(button->is_alive());
    EXPECT_EQ(button->background_sprite()->position(), (Vector2{0, 0}));
}

TEST_F(ButtonTest, press_and_release_inside_click_and_the_hold_outlives_a_click) {
    enum class Kind { Press, Release, Key };
    struct Step {
        Kind kind;
        bool inside;
        // The expected result of consume_event(): true means that the button took the event and
        // others do not get it.
        bool taken;
    };
    struct Case {
        char const* name;
        std::vector<Step> steps;
        int clicks;
        bool hold;
    };
    // A press inside sets the hold. A release inside clicks while the hold is set and does not
    // clear it; only a release outside does. That is why the fifth row counts two clicks: its
    // second press is outside and passes by, yet the hold from the first press is still there when
    // the second release comes.
    std::vector<Case> const cases{
        {"press inside is taken", {{Kind::Press, true, true}}, 0, true},
        {"release inside clicks", {{Kind::Press, true, true}, {Kind::Release, true, true}}, 1, true},
        {"release outside cancels", {{Kind::Press, true, true}, {Kind::Release, false, false}}, 0, false},
        {"a second press while held", {{Kind::Press, true, true}, {Kind::Press, true, true}}, 0, true},
        {"the hold outlives a click",
         {{Kind::Press, true, true},
          {Kind::Release, true, true},
          {Kind::Press, false, false},
          {Kind::Release, true, true}},
         2,
         true},
        {"cancelled hold no longer clicks",
         {{Kind::Press, true, true}, {Kind::Release, false, false}, {Kind::Release, true, false}},
         0,
         false},
        {"press outside", {{Kind::Press, false, false}}, 0, false},
        {"release without hold", {{Kind::Release, true, false}}, 0, false},
        {"keys pass by", {{Kind::Press, true, true}, {Kind::Key, true, false}}, 0, true},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        auto button = make<Button<>>(Vector2{210, 100}, filled(1, 1, GREEN));
        button->position() = {100, 200};
        int clicks = 0;
        // The button needs a handler here, since without one it takes no events at all.
        button->on_click = [&clicks] { ++clicks; };
        for (auto const& step : test.steps) {
            // The pointer is read when the event is handled; the event's own coordinates
            // (here always outside) do not count.
            if (step.inside)
                point_at(200, 250);
            else
                point_at(50, 250);
            // The right button is used here and the left one in other tests; the button widget
            // reacts to both.
            Event const event = step.kind == Kind::Press     ? Event::mouse_press(MouseButton::Right, 0, 0)
                                : step.kind == Kind::Release ? Event::mouse_release(MouseButton::Right, 0, 0)
                                                             : Event::key_press(SDLK_ESCAPE);
            EXPECT_EQ(button->consume_event(event), step.taken);
        }
        EXPECT_EQ(clicks, test.clicks);
        EXPECT_EQ(button->click_hold, test.hold);
        button->destroy();
    }
}

TEST_F(ButtonTest, hit_rectangle_is_the_button_in_whole_pixels) {
    auto button = make<Button<>>(Vector2{210.9, 100}, filled(1, 1, GREEN));
    button->position() = {100.7, 200};
    button->on_click = [] {};
    struct Case {
        int x, y;
        bool inside;
    };
    // Position and size are each cut to whole pixels, 100.7 to 100 and 210.9 to 210, so the
    // columns run from 100 to 309. Had the exact values been added first, 100.7 + 210.9 = 311.6,
    // column 310 would count as inside.
    for (auto const& [x, y, inside] : {Case{100, 200, true}, Case{99, 200, false}, Case{309, 299, true},
                                       Case{310, 250, false}, Case{200, 300, false}, Case{200, 199, false}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        point_at(x, y);
        EXPECT_EQ(button->consume_event(Event::mouse_press(MouseButton::Left, x, y)), inside);
        // An accepted press leaves the hold set; it is cleared so that each point is tried on a
        // button at rest.
        button->click_hold = false;
    }
}

TEST_F(ButtonTest, without_a_click_handler_takes_nothing) {
    auto button = make<Button<>>(Vector2{210, 100}, filled(1, 1, GREEN));
    EXPECT_EQ(button->get_priority(), 300);
    auto const& consumers = the_game().event->event_consumers;
    // The constructor itself registers the button with the event system, so a new button hears
    // events without further setup.
    EXPECT_NE(std::find(consumers.begin(), consumers.end(), button.ptr()), consumers.end());
    point_at(10, 10);
    // The pointer is inside the button, so only the absence of a handler can explain that the
    // press is not taken. No hold is set either, so a handler added later does not click on a
    // press made before it.
    EXPECT_FALSE(button->consume_event(Event::mouse_press(MouseButton::Left, 10, 10)));
    EXPECT_FALSE(button->click_hold);
    EXPECT_FALSE(button->consume_event(Event::mouse_release(MouseButton::Left, 10, 10)));
}

TEST_F(ButtonTest, background_is_replaced_only_by_another_image) {
    auto const green = filled(210, 100, GREEN);
    auto const same_pixels = filled(210, 100, GREEN);
    auto button = make<Button<>>(Vector2{210, 100}, green);
    tick_ui();
    auto const first_image = button->background_sprite()->image;

    // Passing the image it already has must leave both marks alone, so calling this setter again
    // and again costs no scaling.
    button->set_background(green);
    EXPECT_FALSE(button->dirty);
    EXPECT_FALSE(button->image_dirty);
    tick_ui();
    EXPECT_EQ(button->background_sprite()->image, first_image);

    button->set_background(same_pixels);
    EXPECT_TRUE(button->dirty);
    EXPECT_TRUE(button->image_dirty);
    EXPECT_EQ(button->background(), same_pixels);
    tick_ui();
    EXPECT_NE(button->background_sprite()->image, first_image) << "compared by identity, not by pixels";

    button->set_background(filled(3, 3, BLUE));
    // Cleared so that the mark checked at the end must come from the new background.
    button->background_sprite()->dirty = 0;
    tick_ui();
    auto const& shown = *button->background_sprite()->image;
    EXPECT_EQ(size_of(shown), (Vector2{210, 100}));
    // The bottom right pixel shows that the 3 by 3 picture was stretched over the full 210 by 100
    // and not just copied into a corner.
    EXPECT_EQ(shown.pixel(209, 99), BLUE);
    EXPECT_EQ(button->background_sprite()->dirty, 1);
    EXPECT_FALSE(button->image_dirty);
}

TEST_F(ButtonTest, only_a_root_button_takes_a_new_size) {
    auto root_button = make<Button<>>(Vector2{210, 100}, filled(1, 1, GREEN));
    auto holder = make<Image>(filled(1, 1, BLUE));
    auto governed_button = holder->govern(make<Button<>>(Vector2{210, 100}, filled(1, 1, GREEN)));
    tick_ui();

    root_button->set_size({160, 50});
    // On a governed button the call has no effect: its size stays at 210 by 100 both before and
    // after the tick. An Image differs here and takes a new size even when it is governed.
    governed_button->set_size({160, 50});
    // The size changes at once, unlike that of a text block, whose size follows its rendering; the
    // scaled background has to wait for the tick.
    EXPECT_EQ(root_button->size(), (Vector2{160, 50}));
    EXPECT_EQ(governed_button->size(), (Vector2{210, 100}));
    EXPECT_EQ(size_of(*root_button->background_sprite()->image), (Vector2{210, 100}))
        << "until its next tick";
    tick_ui();
    EXPECT_EQ(size_of(*root_button->background_sprite()->image), (Vector2{160, 50}));
    EXPECT_EQ(size_of(*governed_button->background_sprite()->image), (Vector2{210, 100}));
}

TEST_F(ImageTest, shows_its_image_at_its_own_size_until_given_one) {
    auto const picture = filled(12, 8, RED);
    auto image = make<Image>(picture);
    EXPECT_EQ(image->size(), (Vector2{12, 8}));
    EXPECT_EQ(image->sprite()->image, picture) << "unscaled";
    // No size was given, so the image takes the picture's 12 by 8 and shares the very same surface
    // without making a scaled copy.
    EXPECT_FALSE(image->given_size());
    EXPECT_TRUE(in_ui_group(*image->sprite()));
    tick_ui();

    image->set_size({30, 20});
    EXPECT_EQ(image->size(), (Vector2{30, 20}));
    // set_size() leaves the shown surface alone until the tick, so for a moment size() and the
    // picture on the sprite differ.
    EXPECT_EQ(image->sprite()->image, picture);
    image->sprite()->dirty = 0;
    tick_ui();
    EXPECT_EQ(size_of(*image->sprite()->image), (Vector2{30, 20}));
    EXPECT_EQ(image->sprite()->image->pixel(29, 19), RED);
    EXPECT_EQ(image->sprite()->dirty, 1);

    auto const scaled = image->sprite()->image;
    image->set_size({30, 20});
    // The same size again is no change: the image stays clean and keeps the scaled surface it has.
    EXPECT_FALSE(image->dirty);
    tick_ui();
    EXPECT_EQ(image->sprite()->image, scaled);
}

TEST_F(ImageTest, a_given_size_applies_from_construction_and_also_when_governed) {
    auto root = make<Image>(filled(4, 4, BLUE), Vector2{40, 20});
    EXPECT_EQ(root->size(), (Vector2{40, 20}));
    // With a size given to the constructor the picture is scaled right away, before any tick.
    EXPECT_EQ(size_of(*root->sprite()->image), (Vector2{40, 20}));

    auto governed = root->govern(make<Image>(filled(4, 4, RED)));
    governed->set_size({8, 8});
    governed->position() = {5.5, 6};
    tick_ui();
    EXPECT_EQ(size_of(*governed->sprite()->image), (Vector2{8, 8}));
    EXPECT_EQ(governed->sprite()->position(), (Vector2{5.5, 6}));
    EXPECT_EQ(governed->sprite()->layer, 1);
}

TEST_F(ImageTest, a_sprite_moves_in_its_group_only_when_its_depth_changes) {
    auto root = make<Image>(filled(4, 4, RED));
    auto holder = make<ProbeEntity>();
    auto later_0 = holder->attach_component(make_sprite(filled(4, 4, BLUE), {}, true, 0, RenderingGroup::UI));
    auto later_1 = holder->attach_component(make_sprite(filled(4, 4, BLUE), {}, true, 1, RenderingGroup::UI));
    auto child = root->govern(make<Image>(filled(4, 4, GREEN)));
    auto order = [] {
        std::vector<Sprite*> sprites;
        for (auto const& sprite : game().renderer->group(RenderingGroup::UI).sprites())
            sprites.push_back(sprite.ptr());
        return sprites;
    };
    Sprite* const overlay = &the_game().renderer->fps_sprite();
    // Before the first pass the child is still at layer 0 and comes after later_0, because it
    // joined last. The pass then has to move it to layer 1.
    EXPECT_EQ(order(), (std::vector<Sprite*>{overlay, root->sprite().ptr(), later_0.ptr(),
                                             child->sprite().ptr(), later_1.ptr()}));
    // The root keeps its place before a later sprite of its layer; the child goes one
    // layer up, behind what is there.
    std::vector<Sprite*> const settled{overlay, root->sprite().ptr(), later_0.ptr(), later_1.ptr(),
                                       child->sprite().ptr()};
    tick_ui();
    EXPECT_EQ(order(), settled);
    tick_ui();
    // A second pass must change nothing. If a sprite were put in again without a change of layer,
    // it would go behind its neighbours on that layer each time: the root would fall behind
    // later_0 and overlapping widgets would swap places from frame to frame.
    EXPECT_EQ(order(), settled);
}

TEST_F(UIFrameTest, ui_sprites_lie_above_the_world_and_vanish_the_frame_they_go) {
    constexpr int destroy_frame = 3;
    the_game().log_fps = false;
    // Drops the full repaints that open a game, so that the one found in destroy_frame is due to
    // the lost sprite.
    the_game().on_start([this] { the_game().renderer->repaint_next_frames = 0; });

    auto scenery = the_game().world->spawn_entity(make<ProbeEntity>());
    // Layer 300 in the world is far above the panel's layer 0 in the UI group, and the panel must
    // still cover it: the group decides before the layer does.
    scenery->attach_component(make_sprite(filled(200, 200, GREEN), {}, true, 300));
    auto holder = the_game().world->spawn_entity(make<ProbeEntity>());
    auto panel = holder->attach_component(make<Image>(filled(50, 50, RED)));
    panel->position() = {20, 20};
    holder->on_tick = [this, &holder] {
        // frames_started() already counts the running frame, so it is 4 during frame 3, hence the
        // + 1.
        if (platform().frames_started() == destroy_frame + 1)
            holder->destroy();
    };

    struct Seen {
        Color under_panel;
        Color beside_panel;
        bool whole_window_shown;
    };
    std::vector<Seen> frames;
    the_game().ticking->add_tick_function(
        [&] {
            auto const& shown = platform().last_presented();
            // Pixel {30, 30} lies in the panel, which covers 20 to 69, and {150, 150} in the
            // scenery alone. The flag tells whether one of the rectangles sent to the window in
            // this frame was the whole window.
            frames.push_back({platform().screen().pixel(30, 30), platform().screen().pixel(150, 150),
                              std::find(shown.begin(), shown.end(), Rect{0, 0, 1280, 720}) != shown.end()});
        },
        TickOrder::POST_RENDER);

    run_frames(destroy_frame + 2);

    // The loops below index up to this size, so the test has to stop if a frame was not recorded.
    ASSERT_EQ(frames.size(), std::size_t(destroy_frame + 2));
    for (int frame = 0; frame < destroy_frame; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(frames[frame].under_panel, RED);
        EXPECT_EQ(frames[frame].beside_panel, GREEN);
    }
    // The holder goes in the ENTITY phase, before drawing, so the scenery must show through in
    // that same frame and not one frame later.
    for (int frame = destroy_frame; frame < destroy_frame + 2; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(frames[frame].under_panel, GREEN);
        EXPECT_EQ(frames[frame].beside_panel, GREEN);
    }
    EXPECT_TRUE(frames[destroy_frame].whole_window_shown) << "a lost UI sprite forces a full repaint";
    EXPECT_EQ(platform().screen().pixel(600, 400), BACKGROUND);
}

TEST_F(UIFrameTest, a_click_handler_may_destroy_the_tree_that_holds_its_button) {
    the_game().log_fps = false;
    auto bystander = make<Bystander>();
    // Weak pointers watch the tree without keeping it alive, so they can tell at the end whether
    // it was really freed.
    WeakPtr<ButtonBase> weak_button;
    WeakPtr<Entity> weak_holder;
    int clicks = 0;
    {
        // The inner scope ends the test's own strong references. From then on the tree is held by
        // the world and by a ring of its own: holder owns panel, panel owns button, and the
        // button's handler holds holder.
        auto holder = the_game().world->spawn_entity(make<ProbeEntity>());
        auto panel = holder->attach_component(make<Image>(filled(400, 300, BLUE)));
        panel->position() = {100, 100};
        auto button = panel->govern(
            make<Button<TextBlock>>(Vector2{160, 50}, filled(1, 1, RED), make<TextBlock>("FERMER")));
        button->position() = {200, 300};
        // Holds the tree's owner strongly, as a careless handler would: the dead button
        // must let go of it.
        // It also goes on after the destruction, reading what it captured.
        button->on_click = [holder, &clicks] {
            // This call destroys the button whose handler is running. The handler's captures have
            // to stay valid until it returns, although the button is meant to drop the handler.
            holder->destroy();
            ++clicks;
        };
        weak_button = button.ptr();
        weak_holder = holder.ptr();
    }

    // Frame 1 moves and presses, frame 2 releases and so clicks, and frame 3 repeats both at the
    // same place, where no button is left to take them.
    platform().move_pointer(1, 250, 320);
    platform().queue_event(1, Event::mouse_press(MouseButton::Left, 250, 320));
    platform().queue_event(2, Event::mouse_release(MouseButton::Left, 250, 320));
    platform().queue_event(3, Event::mouse_press(MouseButton::Left, 250, 320));
    platform().queue_event(3, Event::mouse_release(MouseButton::Left, 250, 320));

    std::vector<Color> button_pixels;
    // The point {210, 310} lies near the corner of the button, which starts at {200, 300}, and
    // also inside the blue panel. BACKGROUND and not BLUE after the click shows that the panel
    // went along with its button.
    the_game().ticking->add_tick_function(
        [&] { button_pixels.push_back(platform().screen().pixel(210, 310)); }, TickOrder::POST_RENDER);
    std::vector<bool> button_alive;
    the_game().ticking->add_tick_function(
        [&] {
            // The strong reference lasts only for this call, so the check does not keep the button
            // alive itself; it is null once the button has been freed.
            auto button = weak_button.strong_ref();
            button_alive.push_back(button && button->is_alive());
        },
        TickOrder::ENTITY);

    run_frames(4);

    EXPECT_EQ(clicks, 1);
    // Events are handled before the ENTITY phase of their frame, so the release of frame 2 has
    // already destroyed the button when this phase looks, and the entry for frame 2 is false.
    EXPECT_EQ(button_alive, (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(button_pixels, (std::vector<Color>{RED, RED, BACKGROUND, BACKGROUND}));
    // The press and release on the button were taken; after it was gone the bystander got
    // what came next.
    EXPECT_EQ(bystander->seen, (std::vector<EventType>{EventType::MouseMotion, EventType::MouseButtonPress,
                                                       EventType::MouseButtonRelease}));
    EXPECT_FALSE(weak_button) << "the destroyed tree is freed";
    EXPECT_FALSE(weak_holder);
}

} // namespace
} // namespace vorlix
