#pragma once

// Retained-mode UI widgets. Elements form governing trees: a root is attached to an
// owner (usually an entity), every other element is owned by its governor. Each element
// ticks in POST_ENTITY; a root lays out the depth of its tree, which is the layer of the
// widgets' sprites in the UI group, and each element then settles its dirty state.

#include "engine/core/color.h"
#include "engine/core/surface.h"
#include "engine/core/vector2.h"
#include "engine/fonts.h"
#include "engine/systems/base.h"
#include "engine/systems/event.h"

#include <concepts>
#include <optional>
#include <string>
#include <vector>

namespace vorlix {

class TickEntry;
class VorlixSprite;

class UIElement : public Component {
    VORLIX_OBJECT(UIElement, Component)
public:
    UIElement();

    // Null for a root. Weak: a governor owns its elements, never the other way round.
    UIElement* governor() const { return m_governor.ptr(); }
    // In the order they were governed. Also owned through the component set.
    std::vector<RefPtr<UIElement>> const& governed_elements() const { return m_governed_elements; }

    // The position value remembered at the last detected change.
    Vector2 last_pos;
    // True while placement or look changed since the last tick; false after every tick.
    bool dirty = true;

    // The stored vector itself: an in-place edit is seen at the next tick.
    Vector2& position() { return m_position; }
    Vector2 const& position() const { return m_position; }
    // Marks the element dirty, also when the value does not change.
    void set_position(Vector2 position);

    Vector2 size() const { return _get_size(); }
    void set_size(Vector2 size) { _set_size(size); }

    // Governs and owns `other`, and hands it back so that a caller can create, govern
    // and keep an element in one expression.
    template <std::derived_from<UIElement> T> RefPtr<T> govern(RefPtr<T> other) {
        govern_element(*other);
        return other;
    }
    // Unlinks and detaches `other` (it stays alive, a root again); a no-op when `other`
    // is not governed by this element.
    void release_governed(UIElement& other);
    // Pre-order: this element gets `layer`, the elements it governs `layer + 1`, and so on.
    void update_depth(int layer = 0);

    RefPtr<TickEntry> const& tick_entry() const { return m_tick_entry; }

    virtual Vector2 _get_size() const { return {1, 1}; }
    virtual void _set_size(Vector2) {}
    void _component_detached(Component& component) override;
    // Called once for each element that leaves the list through release_governed.
    virtual void _governed_element_removed(UIElement&) {}
    virtual void _change_layer(int) {}
    // The per-frame step: depth layout (roots only), dirty state, then clean.
    virtual void _tick();
    // Widgets extend it and call this base step first.
    virtual void _update_dirty_state();

private:
    void govern_element(UIElement& other);
    bool is_governor_of(UIElement const& element) const;

    WeakPtr<UIElement> m_governor;
    std::vector<RefPtr<UIElement>> m_governed_elements;
    Vector2 m_position;
    RefPtr<TickEntry> m_tick_entry;
};

// One line of text, rendered again only when a value it depends on changed.
class TextBlock : public UIElement {
    VORLIX_OBJECT(TextBlock, UIElement)
public:
    explicit TextBlock(std::string text = {}, RefPtr<Font> font = &fonts::default_font(),
                       Color color = {255, 255, 255}, std::optional<Color> background = {});

    RefPtr<VorlixSprite> const& sprite() const { return m_sprite; }

    std::string const& text() const { return m_text; }
    RefPtr<Font> const& font() const { return m_font; }
    Color color() const { return m_color; }
    std::optional<Color> background() const { return m_background; }
    // Each setter only records a change; the rendering waits for the next update.
    void set_text(std::string text);
    void set_font(RefPtr<Font> font);
    void set_color(Color color);
    void set_background(std::optional<Color> background);

    // True when the text must be rendered again.
    bool image_dirty = true;

    // Renders now, for an owner that needs the new size straight away.
    void force_update();

    // The size of the current rendering, which lags a change until the next update.
    Vector2 _get_size() const override;
    void _change_layer(int layer) override;
    void _update_dirty_state() override;

private:
    RefPtr<VorlixSprite> m_sprite;
    std::string m_text;
    RefPtr<Font> m_font;
    Color m_color;
    std::optional<Color> m_background;
};

// The logic of Button, which adds only the type of its child. A background image scaled
// to the button's size, one child centred on it, and a click handler fired by a press
// and a release inside.
class ButtonBase : public UIElement, public EventConsumer {
    VORLIX_OBJECT(ButtonBase, UIElement, EventConsumer)
public:
    static constexpr int priority = 300;

    RefPtr<Surface> const& background() const { return m_background_image; }
    // A different image (by identity) is scaled to the button at the next tick.
    void set_background(RefPtr<Surface> background);
    RefPtr<VorlixSprite> const& background_sprite() const { return m_background_sprite; }

    // True when the background must be scaled again.
    bool image_dirty = false;
    // The size value remembered at the last detected change.
    Vector2 last_size;
    // Takes no events while empty. Let go when the button is destroyed, so that whatever
    // it captured is not kept alive by a dead button.
    Callback on_click;
    // Set by a press inside; only a release outside clears it, not a click.
    bool click_hold = false;

    Vector2 _get_size() const override { return m_size; }
    // A governed button keeps its size.
    void _set_size(Vector2 size) override;
    void _update_dirty_state() override;
    void _change_layer(int layer) override;
    void _governed_element_removed(UIElement& element) override;
    void _destroyed() override;

    bool consume_event(Event const& event) override;
    int get_priority() const override { return priority; }

protected:
    ButtonBase(Vector2 size, RefPtr<Surface> background, RefPtr<UIElement> child);

    UIElement* child_element() const { return m_child.ptr(); }

private:
    RefPtr<Surface> m_background_image;
    RefPtr<VorlixSprite> m_background_sprite;
    RefPtr<UIElement> m_child;
    Vector2 m_size;
};

// A button whose owner reaches its child as the child's own type.
template <std::derived_from<UIElement> Child = UIElement> class Button : public ButtonBase {
    VORLIX_OBJECT(Button, ButtonBase)
public:
    Button(Vector2 size, RefPtr<Surface> background, RefPtr<Child> child = nullptr)
        : ButtonBase(size, std::move(background), std::move(child)) {}

    // Null once the child has left the button.
    RefPtr<Child> child() const { return RefPtr<Child>(static_cast<Child*>(child_element())); }
};

// An image shown at its own size or at a given size, scaled without smoothing.
class Image : public UIElement {
    VORLIX_OBJECT(Image, UIElement)
public:
    explicit Image(RefPtr<Surface> image, std::optional<Vector2> size = {});

    RefPtr<Surface> const& image() const { return m_image; }
    RefPtr<VorlixSprite> const& sprite() const { return m_sprite; }
    // Empty while the image is shown at its own size.
    std::optional<Vector2> const& given_size() const { return m_size; }

    // The given-size value remembered at the last detected change.
    std::optional<Vector2> last_size;

    Vector2 _get_size() const override;
    // Unlike a button, also accepted when governed.
    void _set_size(Vector2 size) override;
    void _change_layer(int layer) override;
    void _update_dirty_state() override;

private:
    RefPtr<Surface> m_image;
    RefPtr<VorlixSprite> m_sprite;
    std::optional<Vector2> m_size;
};

} // namespace vorlix
