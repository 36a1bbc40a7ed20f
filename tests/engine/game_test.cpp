#include "engine/game.h"

#include "engine/assets.h"
#include "engine/platform/scripted/scripted_platform.h"
#include "support/asset_root.h"
#include "support/game_fixture.h"
#include "support/probes.h"
#include "support/scoped_env.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <ostream>

namespace vorlix {
namespace {

using testing::GameFixture;
using testing::ProbeSystem;

class GameTest : public GameFixture {
protected:
    // Records every ENTITY pass's delta time.
    std::vector<double>& record_delta_times() {
        the_game().ticking->add_tick_function([this] { deltas.push_back(the_game().delta_time); },
                                              TickOrder::ENTITY);
        return deltas;
    }
    std::vector<double> deltas;
};

std::vector<std::string> const start_lines{
    "System RenderingSystem started", "System WorldSystem started", "System TickingSystem started",
    "System EventSystem started",     "System InputSystem started", "System CollisionSystem started",
};

std::vector<std::string> const stop_lines{
    "System RenderingSystem stopped", "Destroying <System RenderingSystem>",
    "System WorldSystem stopped",     "Destroying <System WorldSystem>",
    "System TickingSystem stopped",   "Destroying <System TickingSystem>",
    "System EventSystem stopped",     "Destroying <System EventSystem>",
    "System InputSystem stopped",     "Destroying <System InputSystem>",
    "System CollisionSystem stopped", "Destroying <System CollisionSystem>",
};

TEST_F(GameTest, a_run_starts_the_systems_runs_on_start_functions_and_stops_at_the_close_request) {
    EXPECT_EQ(the_game().viewport(), Vector2(0, 0));
    the_game().on_start([&] {
        log_line("on start");
        EXPECT_EQ(the_game().viewport(), Vector2(1280, 720));
        // Registered while the step runs: called in it, after the others.
        the_game().on_start([] { log_line("late on start"); });
    });
    the_game().ticking->add_tick_function([] { log_line("tick"); }, TickOrder::ENTITY);
    // The close request arrives in the middle of frame 2's events: nothing of frame 2 ticks.
    platform().queue_event(2, Event::key_press(SDLK_UP));
    platform().queue_event(2, Event::close_request());

    the_game().start();

    std::vector<std::string> expected = start_lines;
    expected.insert(expected.end(), {"on start", "late on start", "tick", "tick"});
    expected.insert(expected.end(), stop_lines.begin(), stop_lines.end());
    EXPECT_EQ(log(), expected);
    EXPECT_EQ(platform().caption(), "Vorlix");
    EXPECT_EQ(platform().frames_started(), 3);
    EXPECT_FALSE(the_game().world->is_alive());
}

TEST_F(GameTest, the_phases_of_a_frame_run_in_their_order) {
    std::vector<std::string> order;
    auto& ticking = *the_game().ticking;
    ticking.add_tick_function([&] { order.push_back("post render"); }, TickOrder::POST_RENDER);
    ticking.add_tick_function([&] { order.push_back("pre render"); }, TickOrder::PRE_RENDER);
    ticking.add_tick_function([&] { order.push_back("post entity"); }, TickOrder::POST_ENTITY);
    ticking.add_tick_function(
        [&] {
            order.push_back("entity");
            the_game().renderer->queue_rendering_action([&] { order.push_back("render"); });
        },
        TickOrder::ENTITY);
    run_frames(1);
    EXPECT_EQ(order,
              (std::vector<std::string>{"entity", "post entity", "pre render", "render", "post render"}));
}

TEST_F(GameTest, delta_time_comes_from_whole_milliseconds_times_the_time_factor) {
    auto& deltas = record_delta_times();
    platform().set_frame_ms(0, 20);
    platform().set_frame_ms(1, 35);
    platform().set_frame_ms(2, 10);
    platform().set_frame_ms(3, 10);
    // Paused during frame 2: from frame 3 on, time stands still while ticks go on.
    the_game().ticking->add_tick_function(
        [&] {
            if (deltas.size() == 3)
                the_game().time_factor = 0;
        },
        TickOrder::POST_ENTITY);
    run_frames(5);
    ASSERT_EQ(deltas.size(), 5u);
    EXPECT_EQ(deltas[0], 0.016666666666666666);
    EXPECT_EQ(deltas[1], 0.02);
    EXPECT_EQ(deltas[2], 0.035);
    EXPECT_EQ(deltas[3], 0.0);
    EXPECT_EQ(deltas[4], 0.0);
}

// A hidden page's frames stand still: the first frame back lasts its own time, not the whole
// time away, and the rules never see it as one long frame.
TEST_F(GameTest, time_the_frames_stood_still_is_not_counted) {
    auto& deltas = record_delta_times();
    platform().set_default_frame_ms(20);
    platform().stand_still(2, 10'000);
    run_frames(4);
    EXPECT_EQ(deltas, (std::vector<double>{1.0 / 60, 0.02, 0.02, 0.02}));
}

TEST(FrameClockTest, only_the_time_still_unmeasured_is_left_out) {
    ScriptedPlatform platform;
    FrameClock clock(platform);
    platform.delay_ms(100);
    EXPECT_EQ(clock.tick(0), 100u);
    // Still from 50 to 400: what came before the last tick was counted already.
    platform.delay_ms(500);
    clock.stood_still(50, 400);
    EXPECT_EQ(clock.tick(0), 200u);
    clock.stood_still(0, 300);
    platform.delay_ms(16);
    EXPECT_EQ(clock.tick(0), 16u);
}

TEST_F(GameTest, the_frame_cap_waits_so_that_at_most_cap_frames_run_per_second) {
    auto& deltas = record_delta_times();
    the_game().fps_cap = 30;
    platform().set_default_frame_ms(5);
    run_frames(61);
    // Each measured frame includes its wait; 30 frames take at least a second.
    double total = 0;
    for (std::size_t i = 1; i <= 30; ++i) {
        EXPECT_GE(deltas[i], 0.033);
        EXPECT_LE(deltas[i], 0.034);
        total += deltas[i];
    }
    EXPECT_GE(total, 1.0);
    EXPECT_LT(total, 1.01);
}

// A page cannot wait: the browser calls at each refresh of its display, a frame runs only
// when the pacer says it is due, and the clock only measures it (the page's frame cap). The
// cap must hold on the display's grid, and no frame waits.
struct DueFramesCase {
    int cap;
    int expected_frames;
};

class DueFramesTest : public GameFixture, public ::testing::WithParamInterface<DueFramesCase> {};

TEST_P(DueFramesTest, a_driver_that_cannot_wait_keeps_the_cap_on_the_displays_refreshes) {
    FramePacer pacer;
    platform().set_default_frame_ms(3);
    the_game().begin();
    int frames = 0;
    double refresh_ms = 0;
    std::vector<std::uint64_t> deltas;
    // Two seconds of a 60 Hz display: its refreshes 16 or 17 whole milliseconds apart.
    for (int refresh = 0; refresh < 120; ++refresh) {
        refresh_ms += 1000.0 / 60;
        auto const now = static_cast<double>(platform().ticks_ms());
        if (refresh_ms > now)
            platform().delay_ms(static_cast<std::uint32_t>(refresh_ms - now));
        if (!pacer.due(platform().ticks_ms(), GetParam().cap))
            continue;
        auto const waited = platform().total_delay_ms();
        ASSERT_TRUE(the_game().run_frame());
        EXPECT_EQ(platform().total_delay_ms(), waited) << "a paced frame never waits";
        ++frames;
    }
    EXPECT_NEAR(frames, GetParam().expected_frames, 1);
    the_game().finish();
}

INSTANTIATE_TEST_SUITE_P(Caps, DueFramesTest,
                         ::testing::Values(DueFramesCase{30, 60}, DueFramesCase{45, 90},
                                           DueFramesCase{60, 120}, DueFramesCase{0, 120},
                                           DueFramesCase{200, 120}, DueFramesCase{20, 40}));

// A frame later than a whole period (a hidden tab, a long stall) starts a new schedule rather
// than rushing the frames it missed.
TEST(FramePacerTest, after_a_stall_the_schedule_starts_again_instead_of_rushing) {
    FramePacer pacer;
    EXPECT_TRUE(pacer.due(0, 30));
    EXPECT_FALSE(pacer.due(17, 30));
    EXPECT_TRUE(pacer.due(33, 30));
    // A second later: one frame, then the next only a period on.
    EXPECT_TRUE(pacer.due(1033, 30));
    EXPECT_FALSE(pacer.due(1050, 30));
    EXPECT_TRUE(pacer.due(1067, 30));
}

TEST_F(GameTest, without_a_cap_the_loop_never_waits) {
    platform().set_default_frame_ms(3);
    run_frames(10);
    EXPECT_EQ(platform().total_delay_ms(), 0u);
}

TEST_F(GameTest, add_system_after_the_start_starts_at_once_and_stops_last) {
    the_game().on_start([&] { the_game().add_system(make<ProbeSystem>()); });
    run_frames(1);
    auto const started = std::find(log().begin(), log().end(), "System ProbeSystem started");
    EXPECT_EQ(started - log().begin(), 6);
    EXPECT_EQ(log()[log().size() - 2], "System ProbeSystem stopped");
}

TEST_F(GameTest, add_system_of_a_registered_class_replaces_it_in_its_place) {
    auto first = the_game().add_system(make<ProbeSystem>());
    auto second = the_game().add_system(make<ProbeSystem>());
    EXPECT_EQ(&the_game().get_system<ProbeSystem>(), second.ptr());
    run_frames(0);
    EXPECT_TRUE(first->is_alive());
    EXPECT_FALSE(second->is_alive());
    EXPECT_EQ(std::count(log().begin(), log().end(), "System ProbeSystem started"), 1);
}

// A system that does something of its own when it is started.
class StartHookSystem : public System {
    VORLIX_OBJECT(StartHookSystem, System)
public:
    std::function<void()> on_started;
    void _started() override {
        if (on_started)
            on_started();
    }
};

// However and whenever a system is added, the game starts it once and stops it once.
struct SystemAddition {
    char const* name;
    // Registers systems besides the six and arranges the addition under test.
    std::function<void(Game&)> arrange;
    // After the six systems' lines, in order.
    std::vector<std::string> started;
    std::vector<std::string> stopped;
};

void PrintTo(SystemAddition const& addition, std::ostream* out) {
    *out << addition.name;
}

class GameSystemAdditionTest : public GameFixture, public ::testing::WithParamInterface<SystemAddition> {};

TEST_P(GameSystemAdditionTest, starts_each_system_once_in_its_place) {
    GetParam().arrange(the_game());
    run_frames(1);

    std::vector<std::string> expected = start_lines;
    for (auto const& name : GetParam().started)
        expected.push_back("System " + name + " started");
    for (std::size_t i = 0; i < stop_lines.size(); i += 2)
        expected.push_back(stop_lines[i]);
    for (auto const& name : GetParam().stopped)
        expected.push_back("System " + name + " stopped");
    std::vector<std::string> system_lines;
    std::copy_if(log().begin(), log().end(), std::back_inserter(system_lines),
                 [](std::string const& line) { return line.starts_with("System "); });
    EXPECT_EQ(system_lines, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Additions, GameSystemAdditionTest,
    ::testing::Values(
        // Started at once, right after the system that added it; the start loop, meeting
        // it later in the registry, leaves it alone.
        SystemAddition{"new_class_from_another_systems_start",
                       [](Game& game) {
                           auto hook = game.add_system(make<StartHookSystem>());
                           hook->on_started = [&game] { game.add_system(make<ProbeSystem>()); };
                       },
                       {"StartHookSystem", "ProbeSystem"},
                       {"StartHookSystem", "ProbeSystem"}},
        // The replaced one, still ahead in the loop, is never started; the new one once.
        SystemAddition{"replacing_one_not_yet_started",
                       [](Game& game) {
                           auto hook = game.add_system(make<StartHookSystem>());
                           game.add_system(make<ProbeSystem>());
                           hook->on_started = [&game] { game.add_system(make<ProbeSystem>()); };
                       },
                       {"StartHookSystem", "ProbeSystem"},
                       {"StartHookSystem", "ProbeSystem"}},
        // The replaced one was started already and is not stopped; the new one stops in
        // its place.
        SystemAddition{"replacing_one_already_started",
                       [](Game& game) {
                           game.add_system(make<ProbeSystem>());
                           auto hook = game.add_system(make<StartHookSystem>());
                           hook->on_started = [&game] { game.add_system(make<ProbeSystem>()); };
                       },
                       {"ProbeSystem", "StartHookSystem", "ProbeSystem"},
                       {"ProbeSystem", "StartHookSystem"}},
        SystemAddition{"the_same_system_again",
                       [](Game& game) {
                           auto probe = game.add_system(make<ProbeSystem>());
                           auto hook = game.add_system(make<StartHookSystem>());
                           hook->on_started = [&game, probe] { game.add_system(probe); };
                       },
                       {"ProbeSystem", "StartHookSystem"},
                       {"ProbeSystem", "StartHookSystem"}},
        SystemAddition{"new_class_from_an_on_start_function",
                       [](Game& game) { game.on_start([&game] { game.add_system(make<ProbeSystem>()); }); },
                       {"ProbeSystem"},
                       {"ProbeSystem"}},
        SystemAddition{"the_same_system_again_from_an_on_start_function",
                       [](Game& game) {
                           auto probe = game.add_system(make<ProbeSystem>());
                           game.on_start([&game, probe] { game.add_system(probe); });
                       },
                       {"ProbeSystem"},
                       {"ProbeSystem"}}),
    [](::testing::TestParamInfo<SystemAddition> const& info) { return std::string(info.param.name); });

TEST_F(GameTest, get_system_finds_the_exact_class) {
    EXPECT_EQ(&the_game().get_system<WorldSystem>(), the_game().world.ptr());
    EXPECT_EQ(&the_game().get_system<CollisionSystem>(), the_game().collision.ptr());
    EXPECT_CONTRACT_FAILURE(the_game().get_system<System>(), "Cannot find system of type vorlix::System.");
}

TEST(GameFpsCapTest, parsing_accepts_only_decimal_whole_numbers_in_range) {
    struct Case {
        char const* text;
        std::optional<int> expected;
    };
    std::vector<Case> const cases{
        {"0", 0},
        {"30", 30},
        {"1000", 1000},
        {"007", 7},
        {"", std::nullopt},
        {"-5", std::nullopt},
        {"1001", std::nullopt},
        {"abc", std::nullopt},
        {"30fps", std::nullopt},
        {" 30", std::nullopt},
        {"3.5", std::nullopt},
        {"+30", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(Game::parse_fps_cap(test.text), test.expected);
    }
}

// The cap is its owner's to give: the game itself never reads VORLIX_FPS_CAP.
TEST(GameFpsCapTest, the_game_leaves_the_cap_to_its_owner) {
    testing::ScopedEnv const cap("VORLIX_FPS_CAP");
    for (char const* value : {"45", "fast"}) {
        SCOPED_TRACE(value);
        setenv("VORLIX_FPS_CAP", value, 1);
        ::testing::internal::CaptureStderr();
        int fps_cap = -1;
        {
            Game game(std::make_unique<ScriptedPlatform>(), std::make_unique<ScriptedRandom>());
            fps_cap = game.fps_cap;
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(fps_cap, 0);
    }
}

// Pictures are converted to the platform's pixel format, which the game hands to the asset
// loader for as long as it holds the platform: before the window opens, so that every
// picture can be read before the first frame.
TEST(GamePixelFormatTest, pictures_load_while_a_game_holds_the_platform) {
    testing::TemporaryAssetRoot assets;
    assets.write_png("sprites", "fire.png", 2, 2, {255, 0, 0, 255});
    EXPECT_CONTRACT_FAILURE(assets::sprite("fire.png"), "The platform's pixel format must be known.");
    {
        Game game(std::make_unique<ScriptedPlatform>(), std::make_unique<ScriptedRandom>());
        auto const picture = assets::sprite("fire.png");
        EXPECT_EQ(picture->pixel_format(), game.platform().pixel_format());
    }
    EXPECT_CONTRACT_FAILURE(assets::load_image("sprites/fire.png"),
                            "The platform's pixel format must be known.");
}

} // namespace
} // namespace vorlix
