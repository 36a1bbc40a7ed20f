/*
 * Builds a Game on scripted parts and keeps raw pointers to them, so a test can script input and
 * draws before run_frames() plays them and then look at the game and its log. The macro at the end
 * compares the message inside its own catch and throws again, so that EXPECT_THROW still sees the
 * exception and a statement that throws nothing fails.
 */
#pragma once

// A fresh headless game per test: scripted platform, scripted random draws, the six
// systems created, log lines captured.

#include "engine/core/log.h"
#include "engine/game.h"
#include "engine/platform/scripted/scripted_platform.h"
#include "engine/systems/collision.h"
#include "engine/systems/event.h"
#include "engine/systems/input.h"
#include "engine/systems/rendering.h"
#include "engine/systems/ticking.h"
#include "engine/systems/world.h"

#include <gtest/gtest.h>
#include <memory>

namespace vorlix::testing {

class GameFixture : public ::testing::Test {
protected:
    // With `initialize` false, the test gets a Game on which initialize_game() has not been called
    // yet, and can call it itself.
    explicit GameFixture(bool initialize = true) {
        auto platform = std::make_unique<ScriptedPlatform>();
        auto random = std::make_unique<ScriptedRandom>();
        // Taken before the moves below, which leave both unique_ptrs null.
        m_platform = platform.get();
        m_random = random.get();
        m_game = std::make_unique<Game>(std::move(platform), std::move(random));
        if (initialize)
            m_game->initialize_game();
    }
    // Members of a derived test are already gone when this runs, so nothing the game does while it
    // is destroyed may rely on them.
    ~GameFixture() override { m_game.reset(); }

    Game& the_game() { return *m_game; }
    ScriptedPlatform& platform() { return *m_platform; }
    ScriptedRandom& random() { return *m_random; }
    // A reference to the captured lines themselves, so a test can also clear them between steps.
    std::vector<std::string>& log() { return m_log.lines; }

    // Runs `frames` whole frames and then the close request.
    void run_frames(int frames) {
        // The close is planned before start(), which returns only once the run is over.
        platform().close_after(frames);
        m_game->start();
    }

private:
    // Declared before m_game, so it is constructed before the game and outlives it.
    LogCapture m_log;
    // Not owned: both pointers are valid only while m_game holds the objects.
    ScriptedPlatform* m_platform = nullptr;
    ScriptedRandom* m_random = nullptr;
    std::unique_ptr<Game> m_game;
};

} // namespace vorlix::testing

// Checks that a statement stops the program with exactly this message.
#define EXPECT_CONTRACT_FAILURE(statement, message)                                                          \
    EXPECT_THROW(                                                                                            \
        {                                                                                                    \
            try {                                                                                            \
                statement;                                                                                   \
            } catch (::vorlix::ContractViolation const& violation) {                                         \
                EXPECT_STREQ(violation.what(), message);                                                     \
                throw;                                                                                       \
            }                                                                                                \
        },                                                                                                   \
        ::vorlix::ContractViolation)
