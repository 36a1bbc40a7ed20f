#include "app/records.h"

namespace vorlix {

Records::Records(BestScores& scores) : m_scores(scores) {
    add_listener(*this);
}

Records::~Records() {
    remove_listener(*this);
}

void Records::game_lost(GameResult const& result) {
    m_last_game = m_scores.add({result.score, result.wave, ""});
}

} // namespace vorlix
