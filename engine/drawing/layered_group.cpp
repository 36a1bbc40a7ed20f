/*
 * Keeps two parallel lists in draw order, the members and what each last drew, while each sprite
 * lists the groups it is in. Adding, removing and changing layer bring these lists up to date
 * first and then call a hook, so a subclass sees a consistent group and can note what needs
 * repainting. The group holds a reference to each member; a sprite points back with a plain
 * pointer.
 */
#include "engine/drawing/layered_group.h"

#include "engine/core/contract.h"

#include <algorithm>

namespace vorlix {

Sprite::~Sprite() = default;

void Sprite::leave_all_groups() {
    // A copy, because each remove() erases from m_groups while the loop runs.
    auto const groups = m_groups;
    for (auto* group : groups)
        group->remove(*this);
}

Rect draw_area(Sprite const& sprite) {
    if (!sprite.image)
        return {};
    return {sprite.rect.x, sprite.rect.y, sprite.image->width(), sprite.image->height()};
}

LayeredGroup::~LayeredGroup() {
    // Sprites may outlive the group through other references, so their plain pointers to it must
    // go. No hook is called.
    for (auto const& sprite : m_sprites)
        std::erase(sprite->m_groups, this);
}

std::size_t LayeredGroup::index_of(Sprite const& sprite) const {
    auto const it = std::find(m_sprites.begin(), m_sprites.end(), &sprite);
    return static_cast<std::size_t>(it - m_sprites.begin());
}

// After every member whose layer is lower than or equal to `layer`. Searched from the end:
// most sprites join the top of their layer.
std::size_t LayeredGroup::insertion_index(int layer) const {
    std::size_t index = m_sprites.size();
    while (index > 0 && m_sprites[index - 1]->layer > layer)
        --index;
    return index;
}

void LayeredGroup::add(Sprite& sprite) {
    if (has(sprite))
        return;
    auto const index = static_cast<std::ptrdiff_t>(insertion_index(sprite.layer));
    m_sprites.insert(m_sprites.begin() + index, RefPtr<Sprite>(&sprite));
    m_drawn.insert(m_drawn.begin() + index, Drawn{});
    sprite.m_groups.push_back(this);
    member_added(sprite);
}

void LayeredGroup::remove(Sprite& sprite) {
    auto const index = index_of(sprite);
    if (index == m_sprites.size())
        return;
    // Keeps the sprite alive until member_removed() returns, as the group may have held the last
    // reference.
    RefPtr<Sprite> const protector = std::move(m_sprites[index]);
    Drawn const drawn = std::move(m_drawn[index]);
    m_sprites.erase(m_sprites.begin() + static_cast<std::ptrdiff_t>(index));
    m_drawn.erase(m_drawn.begin() + static_cast<std::ptrdiff_t>(index));
    std::erase(sprite.m_groups, this);
    member_removed(sprite, drawn);
}

bool LayeredGroup::has(Sprite const& sprite) const {
    return std::find(sprite.m_groups.begin(), sprite.m_groups.end(), this) != sprite.m_groups.end();
}

void LayeredGroup::change_layer(Sprite& sprite, int layer) {
    auto const index = index_of(sprite);
    if (index == m_sprites.size())
        return;
    // The member is taken out before its new place is searched, so it does not count itself; given
    // its own layer again, it goes to the top of that layer.
    RefPtr<Sprite> member = std::move(m_sprites[index]);
    Drawn drawn = std::move(m_drawn[index]);
    m_sprites.erase(m_sprites.begin() + static_cast<std::ptrdiff_t>(index));
    m_drawn.erase(m_drawn.begin() + static_cast<std::ptrdiff_t>(index));
    sprite.layer = layer;
    auto const target = static_cast<std::ptrdiff_t>(insertion_index(layer));
    m_sprites.insert(m_sprites.begin() + target, std::move(member));
    m_drawn.insert(m_drawn.begin() + target, drawn);
    member_reordered(sprite, drawn);
}

void LayeredGroup::move_to_front(Sprite& sprite) {
    verify(has(sprite), "The sprite must belong to the group.");
    change_layer(sprite, m_sprites.back()->layer);
}

void LayeredGroup::move_to_back(Sprite& sprite) {
    verify(has(sprite), "The sprite must belong to the group.");
    // With layers 0, 2 and 5, moving the last gives it layer -1. A member already at the back
    // still goes down one more layer on each call.
    change_layer(sprite, m_sprites.front()->layer - 1);
}

void LayeredGroup::member_added(Sprite&) {}
void LayeredGroup::member_removed(Sprite&, Drawn const&) {}
void LayeredGroup::member_reordered(Sprite&, Drawn const&) {}

} // namespace vorlix
