/*
 * Two sources of whole numbers: a generator whose draws follow entirely from its 64-bit seed, and
 * a queue of scripted draws that records what was asked of it. The seed is stretched into four
 * state words, next() steps them, and randint() cuts the top half of each result down to the asked
 * range.
 */
#include "engine/core/random.h"

#include "engine/core/contract.h"

#include <random>
#include <string>

namespace vorlix {

namespace {

std::uint64_t splitmix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

std::uint64_t rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

} // namespace

SystemRandom::SystemRandom() : SystemRandom(true_random_seed()) {}

SystemRandom::SystemRandom(std::uint64_t seed) : m_seed(seed) {
    std::uint64_t state = seed;
    // The mixing maps different states to different words, so the four words differ and can't all
    // be zero, a state next() would never leave.
    for (auto& word : m_state)
        word = splitmix64(state);
}

std::uint64_t SystemRandom::true_random_seed() {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

std::uint64_t SystemRandom::next() {
    std::uint64_t const result = rotl(m_state[1] * 5, 7) * 9;
    std::uint64_t const t = m_state[1] << 17;
    m_state[2] ^= m_state[0];
    m_state[3] ^= m_state[1];
    m_state[1] ^= m_state[2];
    m_state[0] ^= m_state[3];
    m_state[2] ^= t;
    m_state[3] = rotl(m_state[3], 45);
    return result;
}

int SystemRandom::randint(int low, int high) {
    verify(low <= high, "The range of a draw must not be empty.");
    // Unbiased: 32-bit draws from the top of the generator, rejecting the few above the
    // largest multiple of the range.
    auto const range = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low) + 1;
    // For a range of 6, 2^32 leaves a remainder of 4, so the limit is 4294967292 and the four
    // draws from there up are rejected. The full int range leaves 0 and rejects nothing.
    std::uint64_t const limit = (std::uint64_t{1} << 32) - (std::uint64_t{1} << 32) % range;
    std::uint64_t draw = next() >> 32;
    while (draw >= limit)
        draw = next() >> 32;
    return static_cast<int>(static_cast<std::int64_t>(low) + static_cast<std::int64_t>(draw % range));
}

int ScriptedRandom::randint(int low, int high) {
    // Recorded before anything can fail, so the requests also show the draw that failed.
    m_requests.emplace_back(low, high);
    if (m_draws.empty() && m_fallback) {
        int const value = m_fallback(low, high);
        verify(low <= value && value <= high, "The fallback draw lies outside its range.");
        return value;
    }
    if (m_draws.empty())
        contract_failure("No scripted draw left for a draw from " + std::to_string(low) + " to " +
                         std::to_string(high) + ".");
    int const value = m_draws.front();
    m_draws.pop_front();
    if (value < low || value > high)
        contract_failure("The scripted draw " + std::to_string(value) + " lies outside " +
                         std::to_string(low) + ".." + std::to_string(high) + ".");
    return value;
}

} // namespace vorlix
