/*
 * Hears of each game's start and loss as a listener, passes both on to the kept replays when there
 * are any, and enters the lost game in the best scores under its replay's name.
 */
#include "app/records.h"

namespace vorlix {

Records::Records(BestScores& scores, KeptReplays* replays) : m_scores(scores), m_replays(replays) {
    add_listener(*this);
}

Records::~Records() {
    remove_listener(*this);
}

std::optional<std::filesystem::path> Records::replays_folder() const {
    if (!m_replays)
        return std::nullopt;
    return m_replays->folder();
}

void Records::game_started() {
    if (m_replays)
        m_replays->game_started();
}

void Records::game_lost(GameResult const& result) {
    // Asked for before the score is added, because the new row carries this name; it stays empty
    // when no replays are kept.
    std::string const replay = m_replays ? m_replays->game_lost() : "";
    BestScores::UnderLock clean_up;
    // Without replays the callback handed to add stays empty.
    if (m_replays)
        clean_up = [this](std::vector<ScoreRecord> const& table) {
            // A table set aside still names its games: the player may mend it.
            std::set<std::string> named = m_scores.named_aside();
            for (auto const& row : table)
                named.insert(row.replay);
            m_replays->clean_up(named);
        };
    m_last_game = m_scores.add({result.score, result.wave, "", replay}, clean_up);
}

} // namespace vorlix
