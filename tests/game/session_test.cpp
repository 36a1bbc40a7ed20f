/*
 * Checks what a Session sets up for a run and what it puts back afterwards, using sessions built
 * on a scripted platform. The score, the life count, the game-over flag and the entity counter are
 * globals, so a test can dirty them, open and close a session, and look at them from outside.
 * Scope matters throughout: a session sits in an inner block or a lambda so that its end falls at
 * a known point between two checks. Input and the closing frame are queued on the platform before
 * it is moved into the session.
 */
#include "game/session.h"

#include "engine/core/log.h"
#include "engine/platform/scripted_platform.h"
#include "engine/systems/ticking.h"
#include "engine/systems/world.h"
#include "game/coins.h"
#include "game/counters.h"
#include "game/vorlix.h"
#include "support/asset_root.h"
#include "support/gameplay.h"
#include "support/scoped_env.h"

#include <SDL_ttf.h>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>

namespace vorlix {
namespace {

std::unique_ptr<ScriptedPlatform> scripted() {
    return std::make_unique<ScriptedPlatform>();
}

// Counts from 0: during the first frame one frame has started, which gives 0. The cast is
// unchecked, so the game must have been built on a ScriptedPlatform.
int frame_of(Game& game) {
    return static_cast<ScriptedPlatform&>(game.platform()).frames_started() - 1;
}

// A stream for reports, read back as text.
class Report {
public:
    Report() : m_file(std::tmpfile()) {}
    ~Report() { std::fclose(m_file); }
    // Two copies would close the same stream twice, so a report can be neither copied nor
    // assigned.
    Report(Report const&) = delete;
    Report& operator=(Report const&) = delete;

    std::FILE* file() { return m_file; }
    std::string text() {
        // The stream was last written to, and C requires a flush or a reposition before it may be
        // read. Rewinding also makes the read start at the first byte.
        std::fflush(m_file);
        std::rewind(m_file);
        std::string result;
        char buffer[512];
        while (std::size_t const read = std::fread(buffer, 1, sizeof buffer, m_file))
            result.append(buffer, read);
        return result;
    }

private:
    std::FILE* m_file;
};

TEST(SessionTest, the_frame_cap_comes_from_the_environment_unless_the_owner_gives_one) {
    struct Case {
        char const* value; // nullptr: unset
        std::optional<int> given;
        int expected;
        bool reported;
    };
    Case const cases[] = {
        {nullptr, std::nullopt, 0, false},
        {"45", std::nullopt, 45, false},
        {"fast", std::nullopt, 0, true},
        {"-1", std::nullopt, 0, true},
        // A replay gives 0: the variable is not even read.
        {"45", 0, 0, false},
        {"fast", 0, 0, false},
        {nullptr, 30, 30, false},
    };
    testing::ScopedEnv const cap("VORLIX_FPS_CAP");
    for (auto const& test : cases) {
        SCOPED_TRACE(std::string(test.value ? test.value : "unset") + ", given " +
                     (test.given ? std::to_string(*test.given) : "nothing"));
        if (test.value)
            setenv("VORLIX_FPS_CAP", test.value, 1);
        else
            unsetenv("VORLIX_FPS_CAP");
        Report report;
        // No case expects -1, so a cap that was never read from the session cannot pass for a
        // right one.
        int fps_cap = -1;
        {
            // The report is declared outside this block, so the stream stays open until the
            // session that writes to it has gone.
            Session session(scripted(), std::make_unique<ScriptedRandom>(),
                            SessionOptions{.fps_cap = test.given, .errors = report.file()});
            fps_cap = session.game().fps_cap;
        }
        std::string const error = report.text();
        EXPECT_EQ(fps_cap, test.expected);
        EXPECT_EQ(!error.empty(), test.reported);
        if (test.reported) {
            EXPECT_EQ(error, "vorlix: ignoring VORLIX_FPS_CAP=\"" + std::string(test.value) +
                                 "\": expected a whole number of frames per second from 0 to 1000; running "
                                 "without a frame cap.\n");
            EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1);
        }
    }
}

TEST(SessionTest, a_run_starts_from_the_programs_first_state_and_leaves_it_so) {
    // Each value differs from the one expected below, for example 42 against 0 for the next id, so
    // a value that was not reset shows up.
    auto spoil = [] {
        score = 7;
        enemy = 3;
        life = 0;
        game_over = true;
        Entity::next_id = 42;
    };
    auto expect_fresh = [] {
        EXPECT_EQ(score, 0);
        EXPECT_EQ(enemy, 0);
        EXPECT_EQ(life, 1);
        EXPECT_FALSE(game_over);
        EXPECT_EQ(Entity::next_id, 0);
    };
    spoil();
    {
        Session session(scripted(), std::make_unique<ScriptedRandom>(), SessionOptions{.fps_cap = 0});
        expect_fresh();
        // Dirtied again while the session lives, so the last check can pass only if closing the
        // session resets the state too.
        spoil();
    }
    expect_fresh();
}

// Counts whether font rendering was still up when the game let go of it.
class FontWitness : public Entity {
    VORLIX_OBJECT(FontWitness, Entity)
public:
    explicit FontWitness(std::optional<bool>& fonts_up) : m_fonts_up(fonts_up) {}
    ~FontWitness() override { m_fonts_up = TTF_WasInit() != 0; }

private:
    std::optional<bool>& m_fonts_up;
};

TEST(SessionTest, the_game_and_its_entities_go_before_font_rendering) {
    testing::TemporaryAssetRoot assets;
    testing::write_game_pictures(assets);
    LogCapture quiet;
    // Declared before the session because the witness writes through a reference to it while the
    // session is being torn down. Empty means that the witness has not been destroyed yet.
    std::optional<bool> fonts_up;
    {
        auto owned = scripted();
        owned->close_after(2);
        Session session(std::move(owned), std::make_unique<ScriptedRandom>(), SessionOptions{.fps_cap = 0});
        session.game().on_start([&] { session.game().world->spawn_entity(make<FontWitness>(fonts_up)); });
        session.launch();
        EXPECT_FALSE(fonts_up.has_value()) << "let go of while the session runs";
    }
    ASSERT_TRUE(fonts_up.has_value()) << "never let go of";
    EXPECT_TRUE(*fonts_up);
    EXPECT_EQ(TTF_WasInit(), 0);
}

// Two runs one after the other, with the same seed and the same input, tell the same lines:
// the second counts its entities from 0 again and starts from the same state.
TEST(SessionTest, a_second_run_plays_exactly_as_the_first) {
    testing::TemporaryAssetRoot assets;
    testing::write_game_pictures(assets);
    auto play = [] {
        LogCapture log;
        auto owned = scripted();
        // Starts a game, plays a little, then loses it to a coin at the right edge.
        owned->move_pointer(3, 640, 360);
        owned->queue_event(3, Event::mouse_press(MouseButton::Left, 640, 360));
        owned->queue_event(5, Event::mouse_release(MouseButton::Left, 640, 360));
        owned->close_after(200);
        Session session(std::move(owned), std::make_unique<SystemRandom>(77), SessionOptions{.fps_cap = 0});
        Game& game = session.game();
        bool sent = false;
        RefPtr<TickEntry> loser;
        game.on_start([&] {
            // Brings in the coin once, after rendering, in the first tick from frame 60 on; `sent`
            // keeps later ticks from adding more.
            loser = game.ticking->add_tick_function(
                [&] {
                    if (sent || frame_of(game) < 60)
                        return;
                    game.world->spawn_entity(make<ClassicCoinEntity>(1280, 300));
                    sent = true;
                },
                TickOrder::POST_RENDER);
        });
        session.launch();
        EXPECT_TRUE(game_over) << "the run never lost its game";
        // The lines are copied before the session is destroyed, so anything logged during its
        // teardown is not compared.
        return log.lines;
    };
    auto const first = play();
    auto const second = play();
    EXPECT_EQ(first, second);
    // Two empty logs would be equal as well; this makes sure there was something to compare.
    EXPECT_GT(first.size(), 20u);
}

} // namespace
} // namespace vorlix
