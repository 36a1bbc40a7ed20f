#pragma once

// What the rules tell as a game goes, to whoever listens: the shell's sounds, effects,
// overlays and records. The rules never wait for an answer and never learn who listens, so
// a game plays exactly the same with listeners and without.

#include "engine/core/rect.h"

#include <vector>

namespace vorlix {

class Entity;

// How a lost game ended.
struct GameResult {
    int score = 0;
    // The last wave listed, at least 1.
    int wave = 1;

    bool operator==(GameResult const&) const = default;
};

// Every event does nothing unless a listener overrides it.
class GameListener {
public:
    virtual ~GameListener() = default;

    // The start screen is built.
    virtual void start_screen() {}
    // A new game is built on the game screen.
    virtual void game_started() {}
    // JOUER or REJOUER used.
    virtual void button_pressed() {}
    // A dragon left the fire.
    virtual void dragon_shot() {}
    // A dragon destroyed `coin`, worth `reward`; before the coin goes.
    virtual void coin_hit(Entity const& /*coin*/, int /*reward*/) {}
    // A wizard coin starts its half second of trembling.
    virtual void wizard_trembles() {}
    virtual void wizard_shot() {}
    // A wizard's shot died on the fire's body.
    virtual void shot_blocked(Entity const& /*fire*/) {}
    // A coin or a shot got past its line, before it goes and the life is lowered.
    virtual void got_through(Entity const& /*coin_or_shot*/) {}
    // The game-over screen is being built; the game ended with `result`.
    virtual void game_lost(GameResult const& /*result*/) {}
    // A wave was listed; its first coin leaves now.
    virtual void wave_listed(int /*level*/) {}
    // A click on a buy button: `done` when the purchase went through.
    virtual void purchase(bool /*done*/, Rect /*button*/) {}
};

// Listeners hear each event in the order they were added. One removed while an event is
// being told hears nothing more of it.
void add_listener(GameListener& listener);
void remove_listener(GameListener& listener);

// Tells every listener: tell(&GameListener::coin_hit, coin, reward).
template <typename... Params, typename... Args>
void tell(void (GameListener::*event)(Params...), Args const&... args);

// Hears the rules for as long as it lives.
class ListeningScope {
public:
    explicit ListeningScope(GameListener& listener) : m_listener(listener) { add_listener(listener); }
    ~ListeningScope() { remove_listener(m_listener); }
    ListeningScope(ListeningScope const&) = delete;
    ListeningScope& operator=(ListeningScope const&) = delete;

private:
    GameListener& m_listener;
};

namespace listeners_detail {
// The listeners as they are now, and whether one of them still listens.
std::vector<GameListener*> snapshot();
bool listening(GameListener const* listener);
} // namespace listeners_detail

template <typename... Params, typename... Args>
void tell(void (GameListener::*event)(Params...), Args const&... args) {
    // A copy, as a listener may add or remove listeners while it hears.
    for (auto* listener : listeners_detail::snapshot())
        if (listeners_detail::listening(listener))
            (listener->*event)(args...);
}

} // namespace vorlix
