#pragma once

// A headless run (a Session on the scripted platform and scripted random draws) with the
// game's own pictures replaced by small plain ones and log lines captured. Tests either run
// the real entry (launch) or put entities of their own into a running game (run), and look
// at the game once per frame after it was drawn (each_frame).

#include "app/session.h"
#include "engine/core/log.h"
#include "engine/platform/scripted/scripted_platform.h"
#include "engine/systems/ticking.h"
#include "game/counters.h"
#include "game/powerup_menu.h"
#include "game/vorlix.h"
#include "support/asset_root.h"
#include "support/game_fixture.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorlix::testing {

// The game's pictures at sizes that keep the layout (the panel sets the shop's rows).
inline void write_game_pictures(TemporaryAssetRoot const& root) {
    struct Picture {
        char const* folder;
        char const* name;
        int width;
        int height;
        Color color;
    };
    static constexpr Picture pictures[] = {
        {"sprites", "fire.png", 9, 9, {255, 120, 0, 255}},
        {"sprites", "dragon.png", 6, 4, {0, 200, 0, 255}},
        {"sprites", "enemy1.png", 3, 5, {120, 0, 120, 255}},
        {"sprites", "classic_coin.png", 8, 8, {255, 215, 0, 255}},
        {"sprites", "wizard_coin.png", 8, 8, {0, 80, 255, 255}},
        {"sprites", "wizard_projectile.png", 9, 4, {0, 255, 255, 255}},
        {"sprites", "boss.png", 8, 8, {150, 75, 0, 255}},
        {"sprites", "start_game_button.png", 40, 12, {0, 150, 0, 255}},
        {"sprites", "restart_button.png", 40, 12, {150, 0, 0, 255}},
        {"grounds", "menu_background.png", 1280, 720, {10, 10, 40, 255}},
        {"grounds", "background.png", 1280, 720, {20, 40, 20, 255}},
        {"grounds", "objects.png", 1280, 720, {0, 0, 0, 0}},
        {"grounds", "foreground.png", 1280, 720, {0, 0, 0, 0}},
        {"grounds", "game_over.png", 1280, 720, {40, 0, 0, 255}},
        {"ui", "shop_menu.png", 720, 640, {30, 30, 30, 255}},
    };
    for (auto const& picture : pictures)
        root.write_png(picture.folder, picture.name, picture.width, picture.height, picture.color);
}

class GameplayFixture : public ::testing::Test {
protected:
    GameplayFixture() : GameplayFixture(SessionOptions{}) {}
    // A session with options of the test's own (a folder for the settings, say).
    explicit GameplayFixture(SessionOptions options) {
        write_game_pictures(m_assets);
        auto platform = std::make_unique<ScriptedPlatform>();
        auto random = std::make_unique<ScriptedRandom>();
        m_platform = platform.get();
        m_random = random.get();
        // No cap whatever the environment says: frame lengths are the script's alone.
        options.fps_cap = 0;
        m_session.emplace(std::move(platform), std::move(random), options);
    }

    Game& the_game() { return m_session->game(); }
    Session& session() { return *m_session; }
    ScriptedPlatform& platform() { return *m_platform; }
    ScriptedRandom& random() { return *m_random; }
    std::vector<std::string>& log() { return m_log.lines; }

    // A check planned for a frame that never ran would pass silently.
    void TearDown() override {
        if (!m_at_frame.empty()) {
            EXPECT_LE(m_at_frame.rbegin()->first, m_last_frame)
                << "a check was planned for a frame that never ran";
        }
    }

    // The real entry: start screen first; the run ends after `frames` frames.
    void launch(int frames, LaunchOptions const& options = {}) {
        watch_frames();
        platform().close_after(frames);
        m_session->launch(options);
    }
    // A running game without screens: `setup` runs at start, before the first frame.
    void run(int frames, std::function<void()> setup) {
        the_game().initialize_game();
        the_game().on_start(std::move(setup));
        watch_frames();
        platform().close_after(frames);
        the_game().start();
    }

    // Runs after frame `frame` has been drawn (frames count from 0).
    void at_frame(int frame, std::function<void()> check) { m_at_frame[frame].push_back(std::move(check)); }
    // Runs after every frame, with its number.
    void each_frame(std::function<void(int)> check) { m_each_frame.push_back(std::move(check)); }

    // Input helpers: the event arrives at the start of the frame.
    void press_left(int frame, int x, int y) {
        platform().move_pointer(frame, x, y);
        platform().queue_event(frame, Event::mouse_press(MouseButton::Left, x, y));
    }
    void release_left(int frame, int x, int y) {
        platform().queue_event(frame, Event::mouse_release(MouseButton::Left, x, y));
    }
    void click(int frame, int x, int y) {
        press_left(frame, x, y);
        release_left(frame + 1, x, y);
    }
    // Pressed and released within one frame, as xdotool or a touchpad clicks.
    void tap(int frame, int x, int y) {
        press_left(frame, x, y);
        release_left(frame, x, y);
    }
    void tap_key(int frame, Key key) { hold_key(frame, frame, key); }
    void hold_key(int from, int until, Key key) {
        platform().queue_event(from, Event::key_press(key));
        platform().queue_event(until, Event::key_release(key));
    }

    WorldSystem& world() { return *the_game().world; }
    template <typename T> std::size_t count() const {
        return the_game_const().world->get_entities<T>().size();
    }
    template <typename T> RefPtr<T> single() { return world().template get_single_entity<T>(); }

    // The log lines that begin with `prefix`, in order.
    std::vector<std::string> lines_starting(std::string const& prefix) {
        std::vector<std::string> found;
        for (auto const& line : log())
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line);
        return found;
    }

private:
    Game const& the_game_const() const { return *Game::current(); }

    void watch_frames() {
        the_game().on_start([this] {
            auto entry = the_game().ticking->add_tick_function(
                [this] {
                    int const frame = platform().frames_started() - 1;
                    m_last_frame = frame;
                    for (auto const& check : m_each_frame)
                        check(frame);
                    if (auto found = m_at_frame.find(frame); found != m_at_frame.end())
                        for (auto const& check : found->second)
                            check();
                },
                TickOrder::POST_RENDER);
            m_probe = entry;
        });
    }

    LogCapture m_log;
    TemporaryAssetRoot m_assets;
    ScriptedPlatform* m_platform = nullptr;
    ScriptedRandom* m_random = nullptr;
    std::optional<Session> m_session;
    std::map<int, std::vector<std::function<void()>>> m_at_frame;
    std::vector<std::function<void(int)>> m_each_frame;
    RefPtr<TickEntry> m_probe;
    int m_last_frame = -1;
};

} // namespace vorlix::testing
