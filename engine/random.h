#pragma once

// Random numbers behind a seam: production draws from a generator seeded with true
// randomness each run; tests script the draws.

#include <deque>
#include <memory>
#include <random>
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

class SystemRandom final : public Random {
public:
    SystemRandom();
    int randint(int low, int high) override;

private:
    std::mt19937_64 m_engine;
};

// Hands out queued draws; a draw outside its range, or with nothing queued, is a test error.
class ScriptedRandom final : public Random {
public:
    void queue(int value) { m_draws.push_back(value); }
    void queue(std::initializer_list<int> values) { m_draws.insert(m_draws.end(), values); }
    int randint(int low, int high) override;
    std::size_t pending() const { return m_draws.size(); }

private:
    std::deque<int> m_draws;
};

} // namespace vorlix
