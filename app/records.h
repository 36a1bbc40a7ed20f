#pragma once

// The player's records: every game the rules tell as lost is offered to the best scores,
// whether or not anything is shown of it. Only a session that plays for the player keeps
// records; a replay, a headless run and the fuzzer have none, so they never touch the
// player's files.

#include "app/best_scores.h"
#include "game/listener.h"

#include <optional>

namespace vorlix {

class Records final : public GameListener {
public:
    // Keeps lost games in `scores` from now on, until destroyed.
    explicit Records(BestScores& scores);
    ~Records() override;
    Records(Records const&) = delete;
    Records& operator=(Records const&) = delete;

    std::optional<ScoreRecord> best() const { return m_scores.best(); }
    // Where an unreadable best-scores file was set aside in this run, if one was.
    std::optional<std::filesystem::path> set_aside_as() const { return m_scores.set_aside_as(); }
    // How the last game lost in this run placed; nothing new before the first.
    BestScores::Added const& last_game() const { return m_last_game; }

    void game_lost(GameResult const& result) override;

private:
    BestScores& m_scores;
    BestScores::Added m_last_game;
};

} // namespace vorlix
