#pragma once

// The late game: every game of a run starts at a later wave with upgrades bought. It is set
// at the end of the game's first frame through the calls the game makes itself: the spawner
// moves on to the wave's level, with that level's budget from its own formula, and lists
// the wave in its own next tick (its first coin of level 1 is already out); each upgrade is
// bought from the fire's ledger as the shop buys it, paid with the enemies it costs, handed
// over first through the counter's own modifier as kills hand them over. The score stays 0.
//
// Such a game may clear its waves as fast as they come: with a cooldown shorter than a
// dragon's length in flight the dragons make a wall across their lane, and the coins die
// as they enter. The level then climbs by one a wave, and the listing of a wave costs a
// draw and a trace line per point of its budget (15 million at level 36, minutes under
// the sanitizers). So a late game that climbs past the last wave is ended, lost through
// the life counter as an escaped coin loses it.
//
// The late start is part of how a run plays, not of its replay file: a replay reproduces
// the run only when checked with the same options.

#include "engine/core/random.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorlix {
class CoinSpawner;
class Powers;
} // namespace vorlix

namespace vorlix::fuzz {

// Whole numbers from low to high, both included.
struct Span {
    int low = 0;
    int high = 0;

    bool operator==(Span const&) const = default;
};

struct LateStartOptions {
    // The highest wave a late game starts at or climbs to: a wave's listing costs one draw
    // and one trace line per point of its budget, the Fibonacci number of its level
    // (832 040 at level 30, 10^8 at 40).
    static constexpr int last_wave = 30;
    // Upgrades are bought only while the price stays at most this many enemies: the pierce
    // price outgrows a whole number of the game after the twelfth purchase.
    static constexpr int highest_price = 10'000'000;
    static constexpr int most_upgrades = 40;

    // The wave each game starts at, drawn per game; 1 is the game as it is.
    Span wave{1, 1};
    // How many upgrades each game starts with, drawn per game.
    Span upgrades{0, 0};

    bool active() const { return wave.high > 1 || upgrades.high > 0; }
    // The options as vorlix_fuzz takes them, e.g. "--start-wave 10-30 --upgrades 5"; empty
    // for the game as it is.
    std::string arguments() const;

    bool operator==(LateStartOptions const&) const = default;
};

// "N" when low and high are one number, "LOW-HIGH" otherwise.
std::string to_string(Span span);
// "N" or "LOW-HIGH" within [least, most]; nothing for anything else.
std::optional<Span> parse_span(std::string_view text, int least, int most);

// Draws each game's start from a generator of its own, apart from the player's and the
// game's, so that a run with the same seed and options starts its games alike.
class LateStart {
public:
    LateStart(LateStartOptions options, std::uint64_t seed);

    // At the end of a game's first frame.
    void begin_game(CoinSpawner& spawner, Powers& powers);
    // At the end of every frame of a game: ends it once its spawner has climbed past the
    // last wave, and tells whether it did.
    bool stop_past_the_last_wave(CoinSpawner const& spawner);

    // The wave and the upgrades the last game started with.
    int wave() const { return m_wave; }
    int upgrades() const { return m_upgrades; }

private:
    LateStartOptions m_options;
    SystemRandom m_random;
    int m_wave = 1;
    int m_upgrades = 0;
};

} // namespace vorlix::fuzz
