#pragma once

// The random player. It presses and holds anything anywhere, and leans towards what the
// screen offers, so that runs get past the start screen, kill waves, meet the shopkeeper,
// buy, lose and start again. Its draws come from a generator of its own, apart from the
// game's, so that the game's draws stay the game's; a seed gives the same input on every
// build, since no call takes two draws as its arguments (compilers evaluate arguments in
// different orders).

#include "engine/core/random.h"
#include "engine/game.h"
#include "engine/platform/input_event.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace vorlix {
class FireEntity;
class WorldSystem;
} // namespace vorlix

namespace vorlix::fuzz {

class Player {
public:
    // One frame: how long it lasts and the input that arrives at its start.
    struct Plan {
        std::uint32_t milliseconds = 16;
        std::vector<Event> events;
    };

    explicit Player(std::uint64_t seed);

    // The next frame, from what is on the screen now.
    Plan plan();

private:
    enum class Style { Aim, Wild, Calm };

    struct Area {
        double x, y, w, h;
    };

    int roll(int low, int high) { return m_random.randint(low, high); }
    bool one_in(int n) { return roll(1, n) == 1; }

    std::uint32_t frame_length();
    void move(int x, int y);
    void move_anywhere();
    void move_into(Area area);
    void press(MouseButton button, int hold_frames);
    void release(MouseButton button);
    void key_down(Key key, int hold_frames);
    void key_up(Key key);
    bool held(Key key) const { return m_keys.contains(key); }
    MouseButton any_button();
    void release_due();
    void click_in(Area area, int longest_hold);
    void aim_at_screen(WorldSystem const& world);
    void play(WorldSystem const& world);
    void aim(WorldSystem const& world, FireEntity const& fire);
    void toggle(Key key);
    void noise();

    static constexpr std::array<Key, 3> played_keys{SDLK_UP, SDLK_DOWN, SDLK_SPACE};
    static constexpr std::array<Key, 10> all_keys{SDLK_a,      SDLK_UP,     SDLK_DOWN, SDLK_SPACE,
                                                  SDLK_ESCAPE, SDLK_RETURN, SDLK_LEFT, SDLK_RIGHT,
                                                  SDLK_LSHIFT, SDLK_p};

    SystemRandom m_random;
    Plan m_plan;
    int m_x = Game::window_width / 2;
    int m_y = Game::window_height / 2;
    std::map<MouseButton, int> m_buttons;
    std::map<Key, int> m_keys;
    Style m_style = Style::Aim;
    int m_style_frames = 0;
};

} // namespace vorlix::fuzz
