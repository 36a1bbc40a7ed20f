#pragma once

// The game object: the six systems, the frame timing and the functions to run at start.
// There is one at a time, reached through game(); its owner (for the game, a Session)
// makes it before the game runs and gives it the frame cap.

#include "engine/core/contract.h"
#include "engine/core/random.h"
#include "engine/platform/frame_clock.h"
#include "engine/platform/platform.h"
#include "engine/systems/base.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <typeindex>
#include <utility>

namespace vorlix {

class RenderingSystem;
class WorldSystem;
class TickingSystem;
class EventSystem;
class InputSystem;
class CollisionSystem;

class Game {
public:
    static constexpr int window_width = 1280;
    static constexpr int window_height = 720;
    static constexpr std::string_view window_caption = "Vorlix";
    // The largest frame cap that VORLIX_FPS_CAP accepts.
    static constexpr int max_fps_cap = 1000;

    // Takes over the platform (already initialised) and the random source, and hands the
    // platform's pixel format to the asset loader. Becomes the current game until destroyed.
    Game(std::unique_ptr<Platform> platform, std::unique_ptr<Random> random);
    ~Game();
    Game(Game const&) = delete;
    Game& operator=(Game const&) = delete;

    static Game* current() { return s_current; }

    RefPtr<RenderingSystem> renderer;
    RefPtr<WorldSystem> world;
    RefPtr<TickingSystem> ticking;
    RefPtr<EventSystem> event;
    RefPtr<InputSystem> input;
    RefPtr<CollisionSystem> collision;

    std::vector<Callback> on_start_funcs;
    // Told at the end of every frame of the events it took and its whole milliseconds
    // (what the next delta time is made of); recording a replay listens here.
    std::function<void(std::span<Event const> events, std::uint64_t elapsed_ms)> on_frame_end;
    double delta_time = 1.0 / 60.0;
    double time_factor = 1;
    FrameClock clock;
    // Set by the game's owner (VORLIX_FPS_CAP for a plain run); 0 waits for nothing.
    int fps_cap = 0;
    bool log_fps = true;

    // Creates and registers the six systems in their order.
    void initialize_game();
    void on_start(Callback function) { on_start_funcs.push_back(std::move(function)); }
    // Opens the window, starts the systems, runs the on-start functions and the frame
    // loop until the close request, then stops the systems.
    void start();
    // start() in its three steps, for callers that drive the frames themselves (benchmarks,
    // headless runners): begin() up to the first frame, run_frame() for one frame (false
    // once the close request has ended the loop), finish() to stop the systems.
    void begin();
    bool run_frame();
    void finish();

    template <typename T> RefPtr<T> add_system(RefPtr<T> system) {
        register_system(typeid(*system), system);
        return system;
    }
    // The registered system whose class is exactly T.
    template <typename T> T& get_system() const { return static_cast<T&>(find_system(typeid(T))); }

    // The game's picture, whatever the window's size: 1280x720 once the window is open.
    Vector2 viewport() const { return m_platform->picture_size(); }
    Platform& platform() { return *m_platform; }
    Random& random() { return *m_random; }

    // The cap named by a VORLIX_FPS_CAP text: a decimal whole number from 0 to
    // max_fps_cap; anything else is refused.
    static std::optional<int> parse_fps_cap(std::string_view text);

private:
    void register_system(std::type_index type, RefPtr<System> const& system);
    System& find_system(std::type_index type) const;
    // Starts the system unless the game has started it already.
    void start_once(System& system);

    static inline Game* s_current = nullptr;

    std::unique_ptr<Platform> m_platform;
    std::unique_ptr<Random> m_random;
    std::vector<std::pair<std::type_index, RefPtr<System>>> m_systems;
    bool m_game_started = false;
    // Weak: a replaced system is not kept alive for this.
    std::vector<WeakPtr<System>> m_started_systems;
};

// The current game object.
inline Game& game() {
    Game* current = Game::current();
    verify(current != nullptr, "The game object must exist.");
    return *current;
}

} // namespace vorlix
