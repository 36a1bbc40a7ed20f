#pragma once

// Random numbers behind a seam: production draws from a generator seeded with true
// randomness each run (the seed is kept, so a run can be replayed); tests script the draws.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vorlix {

class Random {
public:
    virtual ~Random() = default;

    // A whole number drawn uniformly from [low, high].
    virtual int randint(int low, int high) = 0;

    // A uniform shuffle (Fisher-Yates over randint).
    template <typename T> void shuffle(std::vector<T>& items) {
        for (std::size_t i = items.size(); i > 1; --i) {
            auto const j = static_cast<std::size_t>(randint(0, static_cast<int>(i - 1)));
            std::swap(items[i - 1], items[j]);
        }
    }
};

// xoshiro256** seeded through splitmix64, with a range reduction of our own: the same seed
// gives the same draws on every build and every standard library.
class SystemRandom final : public Random {
public:
    // Seeded from true randomness.
    SystemRandom();
    explicit SystemRandom(std::uint64_t seed);

    static std::uint64_t true_random_seed();
    std::uint64_t seed() const { return m_seed; }

    int randint(int low, int high) override;
    // The next 64 raw bits.
    std::uint64_t next();

private:
    std::uint64_t m_seed;
    std::uint64_t m_state[4];
};

// Hands out queued draws; a draw outside its range is a test error, and so is a draw with
// nothing queued unless a fallback answers it (long scripted runs that only care about
// some of their draws).
class ScriptedRandom final : public Random {
public:
    using Fallback = std::function<int(int low, int high)>;

    void queue(int value) { m_draws.push_back(value); }
    void queue(std::initializer_list<int> values) { m_draws.insert(m_draws.end(), values); }
    void set_fallback(Fallback fallback) { m_fallback = std::move(fallback); }
    int randint(int low, int high) override;
    std::size_t pending() const { return m_draws.size(); }
    // Every draw asked for, queued or not, as (low, high).
    std::vector<std::pair<int, int>> const& requests() const { return m_requests; }

private:
    std::deque<int> m_draws;
    Fallback m_fallback;
    std::vector<std::pair<int, int>> m_requests;
};

} // namespace vorlix
