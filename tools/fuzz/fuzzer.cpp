#include "tools/fuzz/fuzzer.h"

#include "engine/core/contract.h"
#include "engine/fonts.h"
#include "engine/game.h"
#include "engine/systems/input.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/platform/replay.h"
#include "engine/platform/replay_platform.h"
#include "engine/platform/scripted_platform.h"
#include "engine/systems/ticking.h"
#include "engine/systems/world.h"
#include "game/coins.h"
#include "game/counters.h"
#include "game/fire.h"
#include "game/powerup_menu.h"
#include "game/shopkeeper.h"
#include "game/vorlix.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORLIX_FUZZ_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(VORLIX_FUZZ_ASAN)
#define VORLIX_FUZZ_ASAN 1
#endif

#ifdef VORLIX_FUZZ_ASAN
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// GCC ships the runtime's function without its header.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif
#endif

namespace vorlix::fuzz {

namespace {

template <typename T> std::size_t count(WorldSystem const& world) {
    return world.count_entities(typeid(T));
}

template <typename T> RefPtr<T> first(WorldSystem const& world) {
    auto found = world.get_entities<T>();
    return found.empty() ? nullptr : found.front();
}

// Each invariant is told once, at its first break.
void add_first_break(std::vector<Failure>& failures, Failure failure) {
    for (auto const& known : failures)
        if (known.invariant == failure.invariant)
            return;
    failures.push_back(std::move(failure));
}

// The invariants, and what the run went through. Games are told apart by their fire:
// each new game makes a new one, and ids are never reused.
class Checker {
public:
    explicit Checker(ExtraCheck extra) : m_extra(std::move(extra)) {}

    Coverage coverage;

    // Every invariant the frame breaks, in the order they are checked. The tracking goes on
    // whatever broke, so that a run may go on past a break.
    std::vector<Failure> after_frame(int frame, std::uint32_t milliseconds) {
        coverage.frames = frame + 1;
        coverage.game_ms += milliseconds;
        if (milliseconds >= 100)
            ++coverage.long_frames;
        std::vector<Failure> broken;
        auto fail = [&](std::string invariant, std::string detail) {
            broken.push_back(Failure{frame, coverage.game_ms, std::move(invariant), std::move(detail)});
        };

        auto const& world = *game().world;
        std::size_t const fires = count<FireEntity>(world);
        if (fires > 1)
            fail("at most one fire", std::to_string(fires) + " fires in the world");
        std::size_t const shops = count<PowerupMenu>(world);
        if (shops > 1)
            fail("at most one shop", std::to_string(shops) + " shops in the world");
        if (enemy < 0)
            fail("enemies never below 0", "enemy is " + std::to_string(enemy));
        for (auto const& entity : world.entities) {
            if (!entity->is_alive()) {
                fail("every listed entity is alive", entity->to_string() + " is listed but destroyed");
                break;
            }
        }
        if (world.count_entities(typeid(Entity)) != world.entities.size())
            fail("the world's index matches its list",
                 std::to_string(world.entities.size()) + " entities listed, " +
                     std::to_string(world.count_entities(typeid(Entity))) + " filed");
        if (game_over && fires != 0)
            fail("no fire after the game is over", "a fire outlived the game over");

        if (game_over)
            m_saw_game_over = true;
        auto const fire = first<FireEntity>(world);
        if (fire && fire->id != m_fire_id) {
            // A game ends only by a loss, and its final score is seen before the next game,
            // unless the left button was held over the restart button's area as the game was
            // lost: the restart button then acts in the very frame of the loss, by design.
            if (m_fire_id != -1 && !m_saw_game_over) {
                ++coverage.games_lost;
                Vector2 const pointer = game().input->get_mouse_position();
                bool const held_on_restart = game().input->is_mouse_left_click_down() && 440 <= pointer.x &&
                                             pointer.x <= 840 && 440 <= pointer.y && pointer.y <= 560;
                if (!held_on_restart)
                    fail("every loss shows its game-over screen",
                         "the game of FireEntity" + std::to_string(m_fire_id) + " was followed by FireEntity" +
                             std::to_string(fire->id) +
                             " without a frame of game over, and no left button held on the restart button");
            }
            m_fire_id = fire->id;
            m_saw_game_over = false;
            m_score = 0;
            m_enemy = 0;
            ++coverage.games_started;
        }
        if (score < m_score)
            fail("the score never falls within a game",
                 "from " + std::to_string(m_score) + " to " + std::to_string(score));
        m_score = score;
        if (fire && enemy < m_enemy)
            ++coverage.purchases;
        m_enemy = enemy;

        if (game_over && !m_game_over)
            ++coverage.games_lost;
        m_game_over = game_over;
        if (auto const shop = first<PowerupMenu>(world); shop && shop->id != m_shop_id) {
            m_shop_id = shop->id;
            ++coverage.shops_opened;
        }
        if (game().time_factor == 0 && m_time_factor != 0)
            ++coverage.pauses;
        m_time_factor = game().time_factor;
        coverage.best_score = std::max(coverage.best_score, score);
        coverage.most_figures = std::max(coverage.most_figures, static_cast<int>(count<EnemyEntity>(world)));

        if (m_extra) {
            if (auto detail = m_extra())
                fail("injected check", *detail);
        }
        return broken;
    }

private:
    ExtraCheck m_extra;
    int m_fire_id = -1;
    int m_score = 0;
    int m_enemy = 0;
    int m_shop_id = -1;
    bool m_game_over = false;
    bool m_saw_game_over = false;
    double m_time_factor = 1;
};

// The random player. It presses and holds anything anywhere, and leans towards what the
// screen offers, so that runs get past the start screen, kill waves, meet the shopkeeper,
// buy, lose and start again.
class Player {
public:
    struct Plan {
        std::uint32_t milliseconds = 16;
        std::vector<Event> events;
    };

    // Its own generator, apart from the game's, so that the game's draws stay the game's.
    explicit Player(std::uint64_t seed) : m_random(seed ^ 0x9e3779b97f4a7c15ULL) {}

    Plan plan() {
        m_plan = {};
        m_plan.milliseconds = frame_length();
        release_due();
        auto const& world = *game().world;
        aim_at_screen(world);
        play(world);
        noise();
        return std::move(m_plan);
    }

private:
    enum class Style { Aim, Wild, Calm };

    struct Area {
        double x, y, w, h;
    };

    int roll(int low, int high) { return m_random.randint(low, high); }
    bool one_in(int n) { return roll(1, n) == 1; }

    std::uint32_t frame_length() {
        int const draw = roll(1, 1000);
        if (draw <= 3) {
            // A stall: the window dragged, the machine busy.
            return static_cast<std::uint32_t>(one_in(4) ? roll(1000, 3000) : roll(100, 900));
        }
        if (draw <= 8)
            return static_cast<std::uint32_t>(roll(0, 3));
        return static_cast<std::uint32_t>(roll(15, 17));
    }

    void move(int x, int y) {
        m_x = x;
        m_y = y;
        m_plan.events.push_back(Event::mouse_motion(x, y));
    }
    void move_anywhere() {
        // Mostly inside the window, sometimes just past its edges.
        if (one_in(10))
            move(roll(-40, Game::window_width + 40), roll(-40, Game::window_height + 40));
        else
            move(roll(0, Game::window_width - 1), roll(0, Game::window_height - 1));
    }
    // A point inside the area, on its very edges now and then, or one pixel outside.
    void move_into(Area area) {
        int const x0 = static_cast<int>(area.x);
        int const y0 = static_cast<int>(area.y);
        int const x1 = static_cast<int>(area.x + area.w);
        int const y1 = static_cast<int>(area.y + area.h);
        switch (roll(0, 9)) {
        case 0:
            move(one_in(2) ? x0 : x1, roll(y0, y1));
            break;
        case 1:
            move(roll(x0, x1), one_in(2) ? y0 - 1 : y1 + 1);
            break;
        default:
            move(roll(x0 + 1, std::max(x0 + 1, x1 - 1)), roll(y0 + 1, std::max(y0 + 1, y1 - 1)));
        }
    }

    void press(MouseButton button, int hold_frames) {
        m_plan.events.push_back(Event::mouse_press(button, m_x, m_y));
        m_buttons[button] = hold_frames;
    }
    void release(MouseButton button) {
        m_plan.events.push_back(Event::mouse_release(button, m_x, m_y));
        m_buttons.erase(button);
    }
    void key_down(Key key, int hold_frames) {
        m_plan.events.push_back(Event::key_press(key));
        m_keys[key] = hold_frames;
    }
    void key_up(Key key) {
        m_plan.events.push_back(Event::key_release(key));
        m_keys.erase(key);
    }
    bool held(Key key) const { return m_keys.contains(key); }

    MouseButton any_button() {
        int const draw = roll(1, 10);
        return draw <= 7 ? MouseButton::Left : draw <= 8 ? MouseButton::Middle : MouseButton::Right;
    }

    // Held buttons and keys let go when their time is up, sometimes after the pointer left.
    void release_due() {
        for (auto const& [button, frames] : std::map(m_buttons)) {
            if (frames > 0) {
                --m_buttons[button];
                continue;
            }
            if (one_in(6))
                move_anywhere();
            release(button);
        }
        for (auto const& [key, frames] : std::map(m_keys)) {
            if (frames > 0)
                --m_keys[key];
            else
                key_up(key);
        }
    }

    void click_in(Area area, int longest_hold) {
        move_into(area);
        press(one_in(8) ? any_button() : MouseButton::Left, roll(0, longest_hold));
    }

    void aim_at_screen(WorldSystem const& world) {
        if (auto start = first<StartButtonEntity>(world); start && one_in(25))
            click_in({start->position().x, start->position().y, double(start->huge_x), double(start->huge_y)},
                     20);
        if (auto restart = first<RestartButtonEntity>(world); restart && one_in(40))
            click_in({restart->position().x, restart->position().y, double(restart->huge_x),
                      double(restart->huge_y)},
                     20);
        if (auto boss = first<ZubrikBoss>(world); boss && one_in(boss->click_timer ? 15 : 200)) {
            Rect const rect = boss->sprite->rect;
            click_in({double(rect.x), double(rect.y), double(rect.w), double(rect.h)}, 10);
        }
        if (auto shop = first<PowerupMenu>(world)) {
            if (one_in(12)) {
                std::array<RefPtr<Button<TextBlock>>, 3> const buttons{shop->coins_pierced_upgrade_buy_button,
                                                                       shop->fire_rate_upgrade_buy_button,
                                                                       shop->close_button};
                // The close button less often, so that purchases get their chance.
                auto const& button = buttons[static_cast<std::size_t>(one_in(4) ? 2 : roll(0, 1))];
                click_in({button->position().x, button->position().y, button->size().x, button->size().y}, 8);
            }
            if (one_in(150))
                key_down(SDLK_ESCAPE, roll(0, 5));
        }
    }

    void play(WorldSystem const& world) {
        if (--m_style_frames <= 0) {
            int const draw = roll(1, 20);
            m_style = draw <= 12 ? Style::Aim : draw <= 17 ? Style::Wild : Style::Calm;
            m_style_frames = roll(60, 1200);
        }
        auto const fire = first<FireEntity>(world);
        switch (m_style) {
        case Style::Aim:
            if (fire)
                aim(world, *fire);
            break;
        case Style::Wild:
            if (one_in(8))
                toggle(
                    played_keys[static_cast<std::size_t>(roll(0, static_cast<int>(played_keys.size()) - 1))]);
            if (one_in(10))
                move_anywhere();
            if (one_in(25)) {
                move_anywhere();
                press(any_button(), roll(0, 90));
            }
            break;
        case Style::Calm:
            for (Key key : played_keys)
                if (held(key) && one_in(30))
                    key_up(key);
            break;
        }
        // A paused game is resumed soon; a running one is paused now and then.
        if (game().time_factor == 0 ? one_in(60) : one_in(2500))
            key_down(SDLK_ESCAPE, roll(0, 10));
    }

    // Steers the dragons' lane onto the coin nearest the right edge and shoots.
    void aim(WorldSystem const& world, FireEntity const& fire) {
        RefPtr<Entity> target;
        int size = 0;
        for (auto const& coin : world.get_entities<ClassicCoinEntity>())
            if (!target || coin->position().x > target->position().x) {
                target = coin;
                size = coin->size;
            }
        for (auto const& coin : world.get_entities<WizardCoinEntity>())
            if (!target || coin->position().x > target->position().x) {
                target = coin;
                size = coin->size;
            }
        Key want = SDLK_UNKNOWN;
        if (target) {
            // A dragon leaves 30 pixels below the fire's top and is 43 pixels high.
            double const lane = fire.position().y + 51;
            double const centre = target->position().y + size / 2.0;
            if (lane < centre - 8)
                want = SDLK_DOWN;
            else if (lane > centre + 8)
                want = SDLK_UP;
        }
        for (Key key : {SDLK_UP, SDLK_DOWN}) {
            if (key == want && !held(key))
                key_down(key, 10'000);
            else if (key != want && held(key))
                key_up(key);
        }
        if (!held(SDLK_SPACE) && one_in(3))
            key_down(SDLK_SPACE, roll(30, 600));
    }

    void toggle(Key key) {
        if (held(key))
            key_up(key);
        else
            key_down(key, roll(0, 120));
    }

    void noise() {
        if (one_in(50))
            move_anywhere();
        if (one_in(300)) {
            move_anywhere();
            press(any_button(), roll(0, 30));
        }
        if (one_in(400)) {
            Key const key =
                all_keys[static_cast<std::size_t>(roll(0, static_cast<int>(all_keys.size()) - 1))];
            key_down(key, roll(0, 60));
        }
        // What a real platform sends too: a second press of a held key, releases of keys
        // and buttons that may not be down.
        if (one_in(2000) && !m_keys.empty())
            m_plan.events.push_back(Event::key_press(m_keys.begin()->first));
        if (one_in(2000))
            m_plan.events.push_back(Event::key_release(all_keys[0]));
        if (one_in(2000))
            m_plan.events.push_back(Event::mouse_release(any_button(), m_x, m_y));
    }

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

MemorySample sample_memory(int frame, std::uint64_t game_ms) {
    auto const& world = *game().world;
    return {frame,
            game_ms,
            resident_bytes(),
            heap_bytes(),
            static_cast<int>(count<EnemyEntity>(world)),
            static_cast<int>(world.entities.size())};
}

std::string kib(std::size_t bytes) {
    return std::to_string((bytes + 512) / 1024) + " KiB";
}

// One seed's run. The sanitizer's death callback reaches the one in progress.
class Session {
public:
    Session(Options const& options, ScriptedPlatform& platform)
        : m_options(options), m_platform(platform), m_player(options.seed), m_checker(options.extra_check) {
        m_replay_path = options.replay_dir / ("vorlix-fuzz-" + std::to_string(options.seed) + ".replay");
        m_writer = std::make_unique<ReplayWriter>(m_replay_path, options.seed);
    }

    static inline Session* active = nullptr;

    void plan_next_frame(int frame) {
        m_pending_frame = frame;
        if (frame == 0) {
            m_pending = {};
        } else {
            m_pending = m_player.plan();
        }
        for (auto const& event : m_pending.events)
            m_platform.queue_event(frame, event);
        // The default rather than a per-frame entry, which would pile up over an hour; the
        // next frame to start is this one.
        m_platform.set_default_frame_ms(m_pending.milliseconds);
    }

    void frame_ended(std::span<Event const> events, std::uint64_t elapsed_ms) {
        int const frame = m_pending_frame;
        m_writer->frame(static_cast<std::uint32_t>(elapsed_ms), events);
        if (!m_options.keep_log)
            m_log.lines.clear();
        auto broken = m_checker.after_frame(frame, static_cast<std::uint32_t>(elapsed_ms));
        for (auto& failure : broken)
            record(std::move(failure));
        if (!broken.empty() && !m_options.keep_going) {
            m_platform.close_after(frame + 1);
            return;
        }
        watch_memory(frame);
        if (m_checker.coverage.game_ms >= m_options.game_ms) {
            m_platform.close_after(frame + 1);
            return;
        }
        plan_next_frame(frame + 1);
    }

    // What ends a frame from the inside (a thrown violation, a sanitizer's abort): the frame
    // in progress goes into the replay, since it is where the failure happens.
    void failed_in_frame(std::string invariant, std::string detail) {
        if (m_writer->frames() <= m_pending_frame)
            m_writer->frame(m_pending.milliseconds, m_pending.events);
        record(Failure{m_pending_frame, m_checker.coverage.game_ms + m_pending.milliseconds,
                       std::move(invariant), std::move(detail)});
    }

    void finish_replay() { m_writer->finish(); }

    Result result() {
        Result result;
        result.seed = m_options.seed;
        result.coverage = m_checker.coverage;
        result.failures = m_failures;
        if (!m_failures.empty())
            result.failure = m_failures.front();
        result.replay = m_replay_path;
        result.after_game_over = std::move(m_after_game_over);
        result.periodic = std::move(m_periodic);
        result.log = std::move(m_log.lines);
        return result;
    }

    Options const& options() const { return m_options; }

private:
    void record(Failure failure) { add_first_break(m_failures, std::move(failure)); }

    void watch_memory(int frame) {
        std::uint64_t const now = m_checker.coverage.game_ms;
        // Two frames on, whatever the game over let go of has gone.
        m_game_over_frames = game_over ? m_game_over_frames + 1 : 0;
        if (m_game_over_frames == 2)
            m_after_game_over.push_back(sample_memory(frame, now));
        if (m_options.memory_every_ms == 0)
            return;
        if (now >= m_next_memory_ms) {
            m_next_memory_ms = now + m_options.memory_every_ms;
            auto const sample = sample_memory(frame, now);
            m_periodic.push_back(sample);
            std::fprintf(m_options.report,
                         "memory: seed %llu frame %d game %.1f min: resident %s, heap %s, %d figures, %d "
                         "entities\n",
                         static_cast<unsigned long long>(m_options.seed), frame,
                         static_cast<double>(now) / 60'000.0, kib(sample.resident_bytes).c_str(),
                         kib(sample.heap_bytes).c_str(), sample.figures, sample.entities);
            std::fflush(m_options.report);
        }
    }

    Options const& m_options;
    ScriptedPlatform& m_platform;
    Player m_player;
    Checker m_checker;
    LogCapture m_log;
    std::filesystem::path m_replay_path;
    std::unique_ptr<ReplayWriter> m_writer;
    Player::Plan m_pending;
    int m_pending_frame = 0;
    std::vector<Failure> m_failures;
    std::vector<MemorySample> m_after_game_over;
    std::vector<MemorySample> m_periodic;
    int m_game_over_frames = 0;
    std::uint64_t m_next_memory_ms = 0;
};

#ifdef VORLIX_FUZZ_ASAN
// The report is out and the process is about to end: finish the replay and say where it is.
void on_sanitizer_death() {
    Session* session = Session::active;
    if (!session)
        return;
    Session::active = nullptr;
    session->failed_in_frame("no sanitizer report", "see the report above");
    session->finish_replay();
    Result const result = session->result();
    std::fprintf(stderr, "%s",
                 describe(result, session->options().program, session->options().fuzzer).c_str());
    std::fflush(stderr);
}
#endif

void install_death_callback() {
#ifdef VORLIX_FUZZ_ASAN
    static bool const installed = [] {
        __sanitizer_set_death_callback(on_sanitizer_death);
        return true;
    }();
    (void)installed;
#endif
}

// Leaks of the run just ended, while the process goes on; 0 without LeakSanitizer.
int leak_check() {
#ifdef VORLIX_FUZZ_ASAN
    return __lsan_do_recoverable_leak_check();
#else
    return 0;
#endif
}

} // namespace

Result run_seed(Options const& options) {
    install_death_callback();
    std::optional<Session> session;
    {
        fonts::FontModule fonts;
        auto platform = std::make_unique<ScriptedPlatform>();
        ScriptedPlatform& scripted = *platform;
        Game game(std::move(platform), std::make_unique<SystemRandom>(options.seed));
        // As the program replays: its frames' lengths are the recorded ones, never waited for.
        game.fps_cap = 0;
        session.emplace(options, scripted);
        Session::active = &*session;
        game.on_frame_end = [&](std::span<Event const> events, std::uint64_t elapsed_ms) {
            session->frame_ended(events, elapsed_ms);
        };
        // A fresh program starts from these.
        reset_game_state();
        Entity::next_id = 0;
        session->plan_next_frame(0);
        PowerupMenu::ClassConstants shop_constants;
        try {
            launch_game();
        } catch (ContractViolation const& violation) {
            session->failed_in_frame("no contract violation", violation.what());
        } catch (std::exception const& error) {
            session->failed_in_frame("no exception", error.what());
        }
        session->finish_replay();
        Session::active = nullptr;
        game.on_frame_end = nullptr;
    }
    reset_game_state();
    Result result = session->result();
    if (leak_check() != 0) {
        result.failures.push_back(Failure{result.coverage.frames - 1, result.coverage.game_ms,
                                          "no sanitizer report", "LeakSanitizer found leaks (report above)"});
        if (!result.failure)
            result.failure = result.failures.front();
    }
    if (!result.failure && !options.keep_replay) {
        std::error_code ignored;
        std::filesystem::remove(result.replay, ignored);
        result.replay.clear();
    }
    if (result.failure)
        std::fprintf(options.report, "%s", describe(result, options.program, options.fuzzer).c_str());
    return result;
}

Result check_replay(std::filesystem::path const& path, ExtraCheck extra_check) {
    Replay replay = Replay::read(path);
    Result result;
    result.seed = replay.seed;
    result.replay = path;
    std::vector<std::uint32_t> lengths;
    for (auto const& frame : replay.frames)
        lengths.push_back(frame.milliseconds);
    Checker checker(std::move(extra_check));
    LogCapture log;
    {
        fonts::FontModule fonts;
        auto platform =
            std::make_unique<ReplayPlatform>(std::make_unique<ScriptedPlatform>(), std::move(replay), false);
        ReplayPlatform& replaying = *platform;
        Game game(std::move(platform), std::make_unique<SystemRandom>(result.seed));
        game.fps_cap = 0;
        int frame = 0;
        game.on_frame_end = [&](std::span<Event const>, std::uint64_t elapsed_ms) {
            log.lines.clear();
            for (auto& failure : checker.after_frame(frame++, static_cast<std::uint32_t>(elapsed_ms)))
                add_first_break(result.failures, std::move(failure));
        };
        reset_game_state();
        Entity::next_id = 0;
        PowerupMenu::ClassConstants shop_constants;
        try {
            launch_game();
        } catch (std::exception const& error) {
            // Thrown in the frame being played, which never ended.
            int const at = replaying.frames_played() - 1;
            bool const violation = dynamic_cast<ContractViolation const*>(&error) != nullptr;
            add_first_break(result.failures,
                            Failure{at, checker.coverage.game_ms + lengths.at(static_cast<std::size_t>(at)),
                                    violation ? "no contract violation" : "no exception", error.what()});
        }
        game.on_frame_end = nullptr;
    }
    reset_game_state();
    result.coverage = checker.coverage;
    if (!result.failures.empty())
        result.failure = result.failures.front();
    return result;
}

std::string describe(Result const& result, std::string const& program, std::string const& fuzzer) {
    if (result.failures.empty() && !result.failure)
        return "seed " + std::to_string(result.seed) + ": no failure\n";
    std::vector<Failure> const failures =
        result.failures.empty() ? std::vector<Failure>{*result.failure} : result.failures;
    std::ostringstream out;
    for (auto const& failure : failures)
        out << "FAILED: seed " << result.seed << ", frame " << failure.frame << " (game time "
            << failure.game_ms / 1000.0 << " s): " << failure.invariant << ": " << failure.detail << '\n';
    if (!result.replay.empty()) {
        std::string const replay = std::filesystem::absolute(result.replay).string();
        out << "  replay:    " << replay << '\n';
        out << "  reproduce: " << program << " --replay " << replay << " --headless\n";
        out << "  re-check:  " << fuzzer << " --check " << replay << '\n';
    }
    return out.str();
}

std::size_t resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0;
    std::size_t resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::size_t heap_bytes() {
#ifdef VORLIX_FUZZ_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 const info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

std::size_t figure_bytes(int figures) {
    LogCapture log;
    fonts::FontModule fonts;
    auto platform = std::make_unique<ScriptedPlatform>();
    ScriptedPlatform& scripted = *platform;
    Game game(std::move(platform), std::make_unique<SystemRandom>(1));
    game.fps_cap = 0;
    game.initialize_game();
    std::size_t before = 0;
    std::size_t after = 0;
    int frame = 0;
    RefPtr<TickEntry> probe;
    game.on_start([&] {
        probe = game.ticking->add_tick_function(
            [&] {
                // Spawned once the first frames made what every frame needs; weighed once
                // they have fallen, been drawn and settled.
                if (frame == 2) {
                    before = heap_bytes();
                    for (int i = 0; i < figures; ++i)
                        game.world->spawn_entity(make<EnemyEntity>());
                }
                if (frame == 60)
                    after = heap_bytes();
                ++frame;
            },
            TickOrder::POST_RENDER);
    });
    scripted.close_after(61);
    game.start();
    probe = nullptr;
    return after > before ? (after - before) / static_cast<std::size_t>(figures) : 0;
}

bool sanitized() {
#ifdef VORLIX_FUZZ_ASAN
    return true;
#else
    return false;
#endif
}

} // namespace vorlix::fuzz
