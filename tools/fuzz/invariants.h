#pragma once

// The game's rules that hold after every frame, whatever the player does. Each rule is a
// named check of its own in invariants.cpp, listed in the order they are checked.

#include <optional>
#include <string>
#include <vector>

namespace vorlix::fuzz {

// A rule the frame broke, and what was seen.
struct Violation {
    std::string rule;
    std::string detail;
};

class Invariants {
public:
    // Every rule the frame that just ended breaks. What the rules remember from one frame to
    // the next is kept up to date whatever broke, so that a run may go on past a break.
    std::vector<Violation> check();

    // The frame just checked began a game.
    bool began_game() const { return m_began_game; }
    // It also ended the game before it, which never showed its game-over screen.
    bool ended_game_unseen() const { return m_ended_game_unseen; }

    // The names of the rules, in the order they are checked.
    static std::vector<std::string> rules();

private:
    // Games are told apart by their fire: each game makes a new one, and entity ids are
    // never reused. -1 before the first game.
    int m_fire_id = -1;
    // The score at the end of the frame before, in the same game.
    int m_last_score = 0;
    bool m_saw_game_over = false;
    bool m_began_game = false;
    bool m_ended_game_unseen = false;
};

} // namespace vorlix::fuzz
