#include "tools/fuzz/late_start.h"

#include "engine/core/whole_number.h"
#include "game/coin_spawner.h"
#include "game/counters.h"
#include "game/powers.h"

namespace vorlix::fuzz {

namespace {

// A purchase as the shop makes it, on enemies handed over for it; nothing when the price
// is out of reach.
bool buy(Powers& powers, bool pierce) {
    int const cost = pierce ? powers.next_coins_pierced_upgrade().cost : powers.next_fire_rate_upgrade().cost;
    if (cost > LateStartOptions::highest_price)
        return false;
    modify_enemy(cost);
    if (pierce)
        powers.upgrade_coins_pierced();
    else
        powers.upgrade_fire_rate();
    return true;
}

} // namespace

std::string to_string(Span span) {
    std::string text = std::to_string(span.low);
    if (span.high != span.low)
        text += "-" + std::to_string(span.high);
    return text;
}

std::string LateStartOptions::arguments() const {
    std::string text;
    if (wave != Span{1, 1})
        text += "--start-wave " + to_string(wave);
    if (upgrades != Span{0, 0})
        text += (text.empty() ? "" : " ") + std::string("--upgrades ") + to_string(upgrades);
    return text;
}

std::optional<Span> parse_span(std::string_view text, int least, int most) {
    auto const dash = text.find('-');
    auto const low = parse_whole_number(text.substr(0, dash), least, most);
    auto const high =
        dash == std::string_view::npos ? low : parse_whole_number(text.substr(dash + 1), least, most);
    if (!low || !high || *low > *high)
        return std::nullopt;
    return Span{*low, *high};
}

LateStart::LateStart(LateStartOptions options, std::uint64_t seed)
    : m_options(options), m_random(seed ^ 0x6a09e667f3bcc909ULL) {}

void LateStart::begin_game(CoinSpawner& spawner, Powers& powers) {
    m_wave = m_random.randint(m_options.wave.low, m_options.wave.high);
    int const wanted = m_random.randint(m_options.upgrades.low, m_options.upgrades.high);
    if (m_wave > spawner.level) {
        // What the end of a wave does, then what the end of the pause between waves does.
        spawner.level = m_wave;
        spawner.spawn_points = spawner.compute_spawn_point();
        spawner.wave = true;
    }
    m_upgrades = 0;
    while (m_upgrades < wanted) {
        // Either offer, as a player would pick; the other once its price is out of reach.
        bool const pierce = m_random.randint(0, 1) == 1;
        if (!buy(powers, pierce) && !buy(powers, !pierce))
            break;
        ++m_upgrades;
    }
}

bool LateStart::stop_past_the_last_wave(CoinSpawner const& spawner) {
    if (spawner.level <= LateStartOptions::last_wave)
        return false;
    modify_life(-1);
    return true;
}

} // namespace vorlix::fuzz
