#pragma once

// The player's records: every game the rules tell as lost is offered to the best scores,
// whether or not anything is shown of it, with the name of its replay when the run's games
// are kept (app/kept_replays.h). Only a session that plays for the player keeps
// records; a replay, a headless run and the fuzzer have none, so they never touch the
// player's files.

#include "app/best_scores.h"
#include "app/kept_replays.h"
#include "game/listener.h"

#include <optional>

namespace vorlix {

class Records final : public GameListener {
public:
    // Keeps lost games in `scores` from now on, until destroyed, and their replays in
    // `replays` when given.
    explicit Records(BestScores& scores, KeptReplays* replays = nullptr);
    ~Records() override;
    Records(Records const&) = delete;
    Records& operator=(Records const&) = delete;

    std::optional<ScoreRecord> best() const { return m_scores.best(); }
    // Where an unreadable best-scores file was set aside in this run, if one was.
    std::optional<std::filesystem::path> set_aside_as() const { return m_scores.set_aside_as(); }
    // How the last game lost in this run placed; nothing new before the first.
    BestScores::Added const& last_game() const { return m_last_game; }
    BestScores const& scores() const { return m_scores; }
    // Where the replays are kept, when they are.
    std::optional<std::filesystem::path> replays_folder() const;

    void game_started() override;
    void game_lost(GameResult const& result) override;

private:
    BestScores& m_scores;
    KeptReplays* m_replays;
    BestScores::Added m_last_game;
};

} // namespace vorlix
