#include "engine/systems/rendering.h"

#include "engine/contract.h"
#include "engine/game.h"
#include "engine/systems/ticking.h"

#include <algorithm>
#include <cmath>

namespace vorlix {

// The world group: repaints the whole window each draw for now.
class WorldGroup final : public LayeredGroup {
public:
    std::vector<Rect> draw(Surface& screen, Surface const* background) {
        if (background)
            screen.blit(*background, 0, 0);
        for (auto const& sprite : m_sprites) {
            if (sprite->image)
                screen.blit(*sprite->image, sprite->rect.x, sprite->rect.y);
            sprite->dirty = 0;
        }
        return {screen.rect()};
    }

protected:
    void member_added(Sprite& sprite) override {
        if (sprite.dirty == 0)
            sprite.dirty = 1;
    }
};

// The UI group: draws every member whole over the window in every draw.
class UIGroup final : public LayeredGroup {
public:
    bool lost_members() const { return m_lost_members; }

    std::vector<Rect> draw(Surface& screen) {
        std::vector<Rect> changed;
        for (auto const& sprite : m_sprites) {
            if (sprite->image) {
                screen.blit(*sprite->image, sprite->rect.x, sprite->rect.y);
                changed.push_back({sprite->rect.x, sprite->rect.y, sprite->image->width(), sprite->image->height()});
            }
        }
        m_lost_members = false;
        return changed;
    }

protected:
    void member_removed(Sprite&) override { m_lost_members = true; }

private:
    bool m_lost_members = false;
};

Sprite::~Sprite() = default;

void Sprite::leave_all_groups() {
    auto const groups = m_groups;
    for (auto* group : groups)
        group->remove(*this);
}

LayeredGroup::~LayeredGroup() {
    for (auto const& sprite : m_sprites)
        std::erase(sprite->m_groups, this);
}

void LayeredGroup::add(Sprite& sprite) {
    if (has(sprite))
        return;
    // After every member whose layer is lower than or equal to the sprite's.
    auto it = std::find_if(m_sprites.begin(), m_sprites.end(),
                           [&](RefPtr<Sprite> const& member) { return member->layer > sprite.layer; });
    m_sprites.insert(it, RefPtr<Sprite>(&sprite));
    sprite.m_groups.push_back(this);
    member_added(sprite);
}

void LayeredGroup::remove(Sprite& sprite) {
    auto it = std::find(m_sprites.begin(), m_sprites.end(), &sprite);
    if (it == m_sprites.end())
        return;
    RefPtr<Sprite> const protector = std::move(*it);
    m_sprites.erase(it);
    std::erase(sprite.m_groups, this);
    member_removed(sprite);
}

bool LayeredGroup::has(Sprite const& sprite) const {
    return std::find(m_sprites.begin(), m_sprites.end(), &sprite) != m_sprites.end();
}

void LayeredGroup::change_layer(Sprite& sprite, int layer) {
    auto it = std::find(m_sprites.begin(), m_sprites.end(), &sprite);
    if (it == m_sprites.end())
        return;
    RefPtr<Sprite> member = std::move(*it);
    m_sprites.erase(it);
    sprite.layer = layer;
    auto position = std::find_if(m_sprites.begin(), m_sprites.end(),
                                 [&](RefPtr<Sprite> const& other) { return other->layer > layer; });
    m_sprites.insert(position, std::move(member));
}

void LayeredGroup::move_to_front(Sprite& sprite) {
    change_layer(sprite, m_sprites.back()->layer);
}

void LayeredGroup::move_to_back(Sprite& sprite) {
    change_layer(sprite, m_sprites.front()->layer - 1);
}

void LayeredGroup::member_removed(Sprite&) {}
void LayeredGroup::member_added(Sprite&) {}

FpsSprite::FpsSprite() {
    image = empty();
}

RefPtr<Surface> const& FpsSprite::empty() {
    static RefPtr<Surface> const surface = Surface::create(0, 0);
    return surface;
}

void FpsSprite::update() {
    image = empty();
}

RefPtr<Surface> const& EMPTY_SURFACE() {
    static RefPtr<Surface> const surface = Surface::create(0, 0);
    return surface;
}

VorlixSprite::VorlixSprite(RefPtr<Surface> image_, Vector2 location, bool auto_update_, int layer_,
                           RenderingGroup group_)
    : group(group_), auto_update(auto_update_) {
    image = std::move(image_);
    rect = image->rect().move(location.x, location.y);
    layer = layer_;
    m_position = {static_cast<double>(rect.x), static_cast<double>(rect.y)};
    dirty = 1;
    game()
        .ticking->add_tick_function(
            [weak = WeakPtr<VorlixSprite>(this)] {
                if (auto sprite = weak.strong_ref())
                    sprite->_update_dirty_state();
            },
            TickOrder::PRE_RENDER)
        ->attach_to(*this);
}

void VorlixSprite::set_position(Vector2 position) {
    if (position == m_position)
        return;
    m_position = position;
    dirty = 1;
}

void VorlixSprite::change_layer(int new_layer) {
    if (groups().empty()) {
        layer = new_layer;
        return;
    }
    get_group().change_layer(*this, new_layer);
}

void VorlixSprite::move_to_front() {
    get_group().move_to_front(*this);
}

void VorlixSprite::move_to_back() {
    get_group().move_to_back(*this);
}

LayeredGroup& VorlixSprite::get_group() const {
    verify(!groups().empty(), "The sprite must belong to a group.");
    return *groups().front();
}

void VorlixSprite::_entity_tick(Entity& entity) {
    if (auto_update)
        set_position(entity.position());
}

void VorlixSprite::_attached(HasLifetime&) {
    game().renderer->add_sprite(*this);
}

void VorlixSprite::_destroyed() {
    leave_all_groups();
}

void VorlixSprite::_update_dirty_state() {
    if (dirty == 0 && (rect.x != m_position.x || rect.y != m_position.y))
        dirty = 1;
    if (dirty != 0) {
        rect.x = static_cast<int>(m_position.x);
        rect.y = static_cast<int>(m_position.y);
    }
}

RenderingSystem::RenderingSystem()
    : m_fps_sprite(make<FpsSprite>()), _sprites(std::make_unique<WorldGroup>()),
      _ui_sprites(std::make_unique<UIGroup>()) {
    _ui_sprites->add(*m_fps_sprite);
}

RenderingSystem::~RenderingSystem() = default;

void RenderingSystem::set_background(RefPtr<Surface> background) {
    m_background = std::move(background);
    ++repaint_next_frames;
}

LayeredGroup& RenderingSystem::group(RenderingGroup which) {
    if (which == RenderingGroup::UI)
        return *_ui_sprites;
    return *_sprites;
}

void RenderingSystem::add_sprite(Sprite& sprite) {
    auto* vorlix_sprite = dynamic_cast<VorlixSprite*>(&sprite);
    add_sprite(sprite, vorlix_sprite ? vorlix_sprite->group : RenderingGroup::DEFAULT);
}

void RenderingSystem::add_sprite(Sprite& sprite, RenderingGroup which) {
    group(which).add(sprite);
}

void RenderingSystem::remove_sprite(Sprite& sprite) {
    auto* vorlix_sprite = dynamic_cast<VorlixSprite*>(&sprite);
    remove_sprite(sprite, vorlix_sprite ? vorlix_sprite->group : RenderingGroup::DEFAULT);
}

void RenderingSystem::remove_sprite(Sprite& sprite, RenderingGroup which) {
    group(which).remove(sprite);
}

void RenderingSystem::_started() {
    m_background = Surface::create(1280, 720);
    m_background->fill({50, 0, 0});
}

void RenderingSystem::render(Surface& screen) {
    m_fps_sprite->update();
    auto changed = _sprites->draw(screen, m_background.ptr());
    auto ui_changed = _ui_sprites->draw(screen);
    changed.insert(changed.end(), ui_changed.begin(), ui_changed.end());
    auto actions = std::move(queued_rendering_actions);
    queued_rendering_actions.clear();
    for (auto const& action : actions)
        action();
    game().platform().present(changed);
    if (repaint_next_frames > 0)
        --repaint_next_frames;
}

} // namespace vorlix
