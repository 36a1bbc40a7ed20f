/*
 * Keeps the program's one list of listeners, which telling an event copies and then checks again
 * before each call.
 */
#include "game/listener.h"

#include <algorithm>

namespace vorlix {

namespace {
std::vector<GameListener*>& listeners() {
    // Bare pointers that own nothing: a listener must be removed before it dies.
    static std::vector<GameListener*> all;
    return all;
}
} // namespace

void add_listener(GameListener& listener) {
    // Adding the same listener twice keeps one entry, so it hears each event once.
    if (!listeners_detail::listening(&listener))
        listeners().push_back(&listener);
}

void remove_listener(GameListener& listener) {
    std::erase(listeners(), &listener);
}

namespace listeners_detail {

std::vector<GameListener*> snapshot() {
    return listeners();
}

bool listening(GameListener const* listener) {
    auto const& all = listeners();
    return std::find(all.begin(), all.end(), listener) != all.end();
}

} // namespace listeners_detail

} // namespace vorlix
