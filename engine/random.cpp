/*
 * Draws whole numbers from inclusive ranges, either from a seeded 64-bit Mersenne Twister or from
 * values queued beforehand. Scripted draws are checked against the range asked for.
 */
#include "engine/random.h"

#include "engine/contract.h"

#include <string>

namespace vorlix {

SystemRandom::SystemRandom() {
    std::random_device device;
    // The seed sequence spreads these four values over the engine's much larger state.
    std::seed_seq seed{device(), device(), device(), device()};
    m_engine.seed(seed);
}

int SystemRandom::randint(int low, int high) {
    verify(low <= high, "The range of a draw must not be empty.");
    return std::uniform_int_distribution<int>(low, high)(m_engine);
}

int ScriptedRandom::randint(int low, int high) {
    // Recorded before any check, so a draw that fails is listed too.
    m_requests.emplace_back(low, high);
    // The fallback serves only once the queue is empty.
    if (m_draws.empty() && m_fallback) {
        int const value = m_fallback(low, high);
        verify(low <= value && value <= high, "The fallback draw lies outside its range.");
        return value;
    }
    if (m_draws.empty())
        contract_failure("No scripted draw left for a draw from " + std::to_string(low) + " to " +
                         std::to_string(high) + ".");
    // Relies on contract_failure not returning: front() on an empty deque is undefined.
    int const value = m_draws.front();
    m_draws.pop_front();
    if (value < low || value > high)
        contract_failure("The scripted draw " + std::to_string(value) + " lies outside " +
                         std::to_string(low) + ".." + std::to_string(high) + ".");
    return value;
}

} // namespace vorlix
