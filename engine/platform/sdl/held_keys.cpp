/*
 * Keeps a flat list of key and holder pairs, and appends events to the caller's list only when a
 * key goes from no holder to one or is left with none.
 */
#include "engine/platform/sdl/held_keys.h"

#include <algorithm>

namespace vorlix {

void HeldKeys::hold(Key key, KeyHolder holder, std::vector<Event>& out) {
    auto const same = [&](Hold const& hold) { return hold.key == key && hold.holder == holder; };
    if (std::any_of(m_holds.begin(), m_holds.end(), same))
        return;
    // Asked before the new hold joins the list, or the key would always seem held.
    bool const first = !is_held(key);
    m_holds.push_back({key, holder});
    if (first) {
        Event press = Event::key_press(key);
        press.from_pad = holder.device != KeyHolder::keyboard;
        out.push_back(press);
    }
}

void HeldKeys::let_go(Key key, KeyHolder holder, std::vector<Event>& out) {
    auto const same = [&](Hold const& hold) { return hold.key == key && hold.holder == holder; };
    std::erase_if(m_holds, same);
    if (!is_held(key))
        out.push_back(Event::key_release(key));
}

void HeldKeys::let_go_device(int device, std::vector<Event>& out) {
    // In the order they were taken, so that the events read as the holds did.
    std::vector<Hold> const holds = m_holds;
    // Walks a copy, because let_go erases from m_holds.
    for (auto const& hold : holds) {
        if (hold.holder.device == device)
            let_go(hold.key, hold.holder, out);
    }
}

bool HeldKeys::release(KeyHolder holder, std::optional<Key> bound, std::vector<Event>& out) {
    // Searched by holder and not by key: a button pressed as Up and rebound to Down while held
    // still releases Up.
    auto const found =
        std::find_if(m_holds.begin(), m_holds.end(), [&](Hold const& hold) { return hold.holder == holder; });
    std::optional<Key> const key = found != m_holds.end() ? std::optional(found->key) : bound;
    if (!key)
        return false;
    let_go(*key, holder, out);
    return true;
}

bool HeldKeys::is_held(Key key) const {
    return std::any_of(m_holds.begin(), m_holds.end(), [&](Hold const& hold) { return hold.key == key; });
}

} // namespace vorlix
