/*
 * Drives a tree of widgets from their ticks: a root first hands layer numbers down its tree, then
 * the ticking element compares its values with the remembered ones and pushes differences into its
 * sprites. Most setters only record a value and a flag, so the sprite follows at the next update.
 * A button also places and updates its child in its own step, because the child's size decides
 * where it goes. The governed list, the weak link back to the governor and the component set
 * describe the same relation and must change together.
 */
#include "engine/systems/ui.h"

#include "engine/core/contract.h"
#include "engine/game.h"
#include "engine/systems/input.h"
#include "engine/systems/rendering.h"
#include "engine/systems/ticking.h"

#include <algorithm>

namespace vorlix {

namespace {

Vector2 size_of(Surface const& surface) {
    return {static_cast<double>(surface.width()), static_cast<double>(surface.height())};
}

// Always from the source, so that repeated resizing never degrades the picture.
RefPtr<Surface> scaled_to(Surface const& source, Vector2 size) {
    // A negative size becomes 0 and a fraction is cut, so 99.6 by -3 gives a picture of 99 by 0.
    return source.scaled(std::max(0, static_cast<int>(size.x)), std::max(0, static_cast<int>(size.y)));
}

RefPtr<VorlixSprite> make_ui_sprite(RefPtr<Surface> image, bool auto_update = true) {
    return make<VorlixSprite>(std::move(image), Vector2{}, auto_update, 0, RenderingGroup::UI);
}

// Moving a sprite sends it behind the others of its new layer, so an unchanged layer is
// left alone: the depth layout asks every frame.
void settle_layer(VorlixSprite& sprite, int layer) {
    if (sprite.layer != layer)
        sprite.change_layer(layer);
}

} // namespace

UIElement::UIElement() {
    // The weak capture keeps the entry, which this element owns, from owning the element in
    // return.
    m_tick_entry = game().ticking->add_tick_function(
        [weak = WeakPtr<UIElement>(this)] {
            if (auto element = weak.strong_ref())
                element->_tick();
        },
        TickOrder::POST_ENTITY);
    attach_component(m_tick_entry);
}

void UIElement::set_position(Vector2 position) {
    m_position = position;
    dirty = true;
}

void UIElement::govern_element(UIElement& other) {
    verify(is_alive(), "The entity/system must be alive.");
    verify(other.is_alive(), "The component must be alive.");
    // An element governing one of its own governors would own itself through the loop.
    verify(!other.is_governor_of(*this), "An element cannot govern itself or one of its governors.");
    if (other.governor() == this)
        return;
    // The previous governor may hold the last reference, so `other` is kept alive across the
    // handover. The old link must go first: release_governed clears m_governor and would wipe the
    // new link if it ran later.
    RefPtr<UIElement> const protector(&other);
    if (auto* previous = other.governor())
        previous->release_governed(other);
    other.m_governor = WeakPtr<UIElement>(this);
    m_governed_elements.emplace_back(&other);
    attach_component(protector);
}

// Walks up from `element`, itself included, so an element counts as its own governor and
// govern_element refuses that case too.
bool UIElement::is_governor_of(UIElement const& element) const {
    for (auto const* current = &element; current; current = current->governor()) {
        if (current == this)
            return true;
    }
    return false;
}

void UIElement::release_governed(UIElement& other) {
    auto it = std::find(m_governed_elements.begin(), m_governed_elements.end(), &other);
    if (it == m_governed_elements.end())
        return;
    // The list may hold the last reference.
    RefPtr<UIElement> const protector = std::move(*it);
    other.m_governor.clear();
    m_governed_elements.erase(it);
    // Finds it no longer listed, so the hook below does not release it a second time.
    detach_component(other);
    // Called last, so an override sees the element already unlisted, without a governor and
    // detached.
    _governed_element_removed(other);
}

// Catches elements that leave the component set by another way than release_governed, which would
// otherwise stay listed. While this element is alive the full release runs, hook included;
// afterwards only the links are cut and _governed_element_removed is not called.
void UIElement::_component_detached(Component& component) {
    auto* element = dynamic_cast<UIElement*>(&component);
    if (!element)
        return;
    auto it = std::find(m_governed_elements.begin(), m_governed_elements.end(), element);
    if (it == m_governed_elements.end())
        return;
    if (is_alive()) {
        release_governed(*element);
        return;
    }
    RefPtr<UIElement> const protector = std::move(*it);
    m_governed_elements.erase(it);
    element->m_governor.clear();
}

void UIElement::update_depth(int layer) {
    _change_layer(layer);
    // By index and with a reference held: a hook may change the list under us.
    for (std::size_t i = 0; i < m_governed_elements.size(); ++i) {
        RefPtr<UIElement> const element = m_governed_elements[i];
        element->update_depth(layer + 1);
    }
}

void UIElement::_tick() {
    // Only a root starts the walk, which reaches the governed elements by itself. A governed
    // element starting its own at 0 would undo the depth it was given.
    if (!governor())
        update_depth();
    _update_dirty_state();
    // Cleared after the virtual step, so that overrides can still read the flag the base step
    // raised.
    dirty = false;
}

void UIElement::_update_dirty_state() {
    // Comparing values catches edits made through the reference from position(), which raise no
    // flag themselves.
    if (m_position != last_pos) {
        dirty = true;
        last_pos = m_position;
    }
}

TextBlock::TextBlock(std::string text, RefPtr<Font> font, Color color, std::optional<Color> background)
    : m_sprite(attach_component(make_ui_sprite(EMPTY_SURFACE(), false))), m_text(std::move(text)),
      m_font(std::move(font)), m_color(color), m_background(background) {
    verify(m_font != nullptr, "A text block needs a font.");
    image_dirty = true;
    // Rendered at once, so that the owner can lay the text out by its size.
    _update_dirty_state();
}

// An equal text returns early, so an owner may set it in every frame without paying for a
// rendering.
void TextBlock::set_text(std::string text) {
    if (text == m_text)
        return;
    m_text = std::move(text);
    image_dirty = true;
}

void TextBlock::set_font(RefPtr<Font> font) {
    verify(font != nullptr, "A text block needs a font.");
    if (font == m_font)
        return;
    m_font = std::move(font);
    image_dirty = true;
}

void TextBlock::set_color(Color color) {
    if (color == m_color)
        return;
    m_color = color;
    image_dirty = true;
}

void TextBlock::set_background(std::optional<Color> background) {
    if (background == m_background)
        return;
    m_background = background;
    image_dirty = true;
}

// This leaves `dirty` up, so the next tick places the sprite once more, but image_dirty is already
// down and the text is not rendered twice.
void TextBlock::force_update() {
    dirty = true;
    image_dirty = true;
    _update_dirty_state();
}

Vector2 TextBlock::_get_size() const {
    return size_of(*m_sprite->image);
}

void TextBlock::_change_layer(int layer) {
    settle_layer(*m_sprite, layer);
}

void TextBlock::_update_dirty_state() {
    UIElement::_update_dirty_state();
    // Placement and look have separate flags: a moved text keeps its rendering, and a recoloured
    // one keeps its place.
    if (dirty)
        m_sprite->set_position(position());
    if (image_dirty) {
        m_sprite->image = m_font->render(m_text, m_color, m_background);
        // The sprite marks itself only for a changed position, so a new image has to be announced
        // here.
        m_sprite->dirty = 1;
        image_dirty = false;
    }
}

ButtonBase::ButtonBase(Vector2 size, RefPtr<Surface> background, RefPtr<UIElement> child)
    : last_size(size), m_background_image(std::move(background)), m_size(size) {
    verify(m_background_image != nullptr, "A button needs a background image.");
    m_background_sprite = attach_component(make_ui_sprite(scaled_to(*m_background_image, size)));
    m_child = std::move(child);
    if (m_child)
        govern(m_child);
}

void ButtonBase::set_background(RefPtr<Surface> background) {
    verify(background != nullptr, "A button needs a background image.");
    if (background == m_background_image)
        return;
    m_background_image = std::move(background);
    dirty = true;
    image_dirty = true;
}

void ButtonBase::_set_size(Vector2 size) {
    if (size == m_size || governor())
        return;
    m_size = size;
    dirty = true;
}

void ButtonBase::_update_dirty_state() {
    UIElement::_update_dirty_state();
    if (last_size != m_size) {
        dirty = true;
        last_size = m_size;
    }
    if (dirty) {
        // A move alone skips the scaling: the picture of a 200 by 50 button already measures 200
        // by 50. A replaced background needs image_dirty, since the old picture still has the
        // right size.
        if (image_dirty || size_of(*m_background_sprite->image) != m_size) {
            m_background_sprite->image = scaled_to(*m_background_image, m_size);
            m_background_sprite->dirty = 1;
            image_dirty = false;
        }
        m_background_sprite->set_position(position());
    }
    // Outside the dirty test, because the child can change size on its own, say through a new
    // text, and must then be centred again.
    if (m_child) {
        // Centred; on an axis where the child is larger, its edge lies on the button's.
        // Halves of a pixel stay in the position.
        Vector2 room = m_size - m_child->size();
        room.x = std::max(room.x, 0.0);
        room.y = std::max(room.y, 0.0);
        // A 200 by 50 button at (10, 20) with a child of 60 by 55 has room (140, -5), clamped to
        // (140, 0), which puts the child at (80, 20).
        m_child->set_position(position() + room / 2);
        // Settled at once, so the child's sprite follows the button in the same pass, whichever of
        // the two ticks first.
        m_child->_update_dirty_state();
    }
}

void ButtonBase::_change_layer(int layer) {
    settle_layer(*m_background_sprite, layer);
}

// Without this the button would keep a released child alive and go on moving it.
void ButtonBase::_governed_element_removed(UIElement& element) {
    if (m_child == &element)
        m_child.clear();
}

void ButtonBase::_destroyed() {
    on_click = nullptr;
}

bool ButtonBase::consume_event(Event const& event) {
    if (!on_click)
        return false;
    bool const press = event.type == EventType::MouseButtonPress;
    bool const release = event.type == EventType::MouseButtonRelease;
    if (!press && !release)
        return false;
    // The pointer as it is now, not as the event carries it.
    Vector2 const pointer = game().input->get_mouse_position();
    bool const inside =
        Rect::from_doubles(position().x, position().y, m_size.x, m_size.y).collidepoint(pointer.x, pointer.y);
    if (press && inside) {
        click_hold = true;
        return true;
    }
    if (!release || !click_hold)
        return false;
    // A release outside is not taken, so the consumers after this button are still offered it.
    if (!inside) {
        click_hold = false;
        return false;
    }
    // The handler may destroy this button's whole tree, which lets go of on_click: run a
    // copy, and keep the button alive until this call is over.
    RefPtr<ButtonBase> const protector(this);
    Callback const handler = on_click;
    handler();
    return true;
}

Image::Image(RefPtr<Surface> image, std::optional<Vector2> size)
    : last_size(size), m_image(std::move(image)), m_size(size) {
    verify(m_image != nullptr, "An image widget needs an image.");
    m_sprite = attach_component(make_ui_sprite(m_image));
    // The sprite starts with the source itself; this step swaps in a scaled picture if a size was
    // given, without waiting for a tick.
    _update_dirty_state();
}

Vector2 Image::_get_size() const {
    // The wanted size, not that of the sprite's picture, so a set_size shows here before the next
    // tick.
    return m_size ? *m_size : size_of(*m_image);
}

void Image::_set_size(Vector2 size) {
    if (m_size == size)
        return;
    m_size = size;
    dirty = true;
}

void Image::_change_layer(int layer) {
    settle_layer(*m_sprite, layer);
}

void Image::_update_dirty_state() {
    UIElement::_update_dirty_state();
    if (last_size != m_size) {
        dirty = true;
        last_size = m_size;
    }
    if (!dirty)
        return;
    m_sprite->set_position(position());
    Vector2 const size = _get_size();
    if (size_of(*m_sprite->image) != size) {
        // At the image's own size the source is shared and nothing is scaled: a 64 by 64 image
        // enlarged to 128 by 128 and set back shows the source again.
        m_sprite->image = size == size_of(*m_image) ? m_image : scaled_to(*m_image, size);
        m_sprite->dirty = 1;
    }
}

} // namespace vorlix
