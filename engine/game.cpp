#include "engine/game.h"

#include "engine/assets.h"
#include "engine/core/whole_number.h"
#include "engine/platform/host.h"
#include "engine/systems/collision.h"
#include "engine/systems/event.h"
#include "engine/systems/input.h"
#include "engine/systems/rendering.h"
#include "engine/systems/ticking.h"
#include "engine/systems/world.h"

namespace vorlix {

Game::Game(std::unique_ptr<Platform> platform, std::unique_ptr<Random> random)
    : clock(*platform), m_platform(std::move(platform)), m_random(std::move(random)) {
    verify(s_current == nullptr, "There is only one game object at a time.");
    // Known from the platform's start, so the game can read its pictures before the window
    // opens and a missing one stops it before anything is shown.
    assets::set_pixel_format(m_platform->pixel_format());
    m_platform->on_frames_stood_still = [this](std::uint64_t from_ms, std::uint64_t to_ms) {
        clock.stood_still(from_ms, to_ms);
    };
    s_current = this;
}

Game::~Game() {
    // Systems first: what they hold may still reach the platform while it goes.
    renderer.clear();
    world.clear();
    ticking.clear();
    event.clear();
    input.clear();
    collision.clear();
    m_systems.clear();
    on_start_funcs.clear();
    m_platform->on_frames_stood_still = {};
    assets::set_pixel_format(std::nullopt);
    s_current = nullptr;
}

std::optional<int> Game::parse_fps_cap(std::string_view text) {
    // As the cap has always been read: at most nine characters and no sign, not even "-0".
    if (text.size() > 9 || text.starts_with('-'))
        return std::nullopt;
    return parse_whole_number(text, 0, max_fps_cap);
}

void Game::initialize_game() {
    // Each system is made, registered, then stored: while one is being made, the fields of
    // those before it are set and those after it are still null.
    renderer = add_system(make<RenderingSystem>());
    world = add_system(make<WorldSystem>());
    ticking = add_system(make<TickingSystem>());
    event = add_system(make<EventSystem>());
    input = add_system(make<InputSystem>());
    collision = add_system(make<CollisionSystem>());
}

void Game::register_system(std::type_index type, RefPtr<System> const& system) {
    bool replaced = false;
    for (auto& [registered_type, registered] : m_systems) {
        if (registered_type == type) {
            registered = system;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_systems.emplace_back(type, system);
    if (m_game_started)
        start_once(*system);
}

void Game::start_once(System& system) {
    // A system added while the start loop runs (from another's _started) is started at
    // once, and the loop then meets it again in the registry.
    for (auto const& started : m_started_systems) {
        if (started.ptr() == &system)
            return;
    }
    m_started_systems.emplace_back(&system);
    system.start();
}

System& Game::find_system(std::type_index type) const {
    for (auto const& [registered_type, registered] : m_systems) {
        if (registered_type == type)
            return *registered;
    }
    contract_failure("Cannot find system of type " + full_type_name(type) + ".");
}

void Game::start() {
    begin();
    struct Run final : host::Frames {
        Game& game;
        explicit Run(Game& game) : game(game) {}
        bool frame() override {
            if (game.run_frame())
                return true;
            game.finish();
            return false;
        }
        Game& pacing() override { return game; }
    } run{*this};
    // A page cannot block: there the browser calls the frames, and this does not come back.
    host::run_frames(run);
}

void Game::begin() {
    m_platform->open_window(window_caption, window_width, window_height);
    m_game_started = true;
    // By index: both lists may grow on the way. A function added here is called too; a
    // system added here was started when it was added.
    for (std::size_t i = 0; i < m_systems.size(); ++i) {
        RefPtr<System> system = m_systems[i].second;
        start_once(*system);
    }
    for (std::size_t i = 0; i < on_start_funcs.size(); ++i) {
        Callback function = on_start_funcs[i];
        function();
    }
}

bool Game::run_frame() {
    event->process_events();
    if (!event->continue_running)
        return false;
    ticking->run_ticks(TickOrder::ENTITY);
    ticking->run_ticks(TickOrder::POST_ENTITY);
    collision->refresh_collisions();
    ticking->run_ticks(TickOrder::PRE_RENDER);
    // The renderer paints; showing what it changed is the platform's part.
    if (m_platform->draws_frame())
        m_platform->present(renderer->render(m_platform->screen()));
    else
        renderer->skip_frame();
    ticking->run_ticks(TickOrder::POST_RENDER);
    std::uint64_t const elapsed_ms = clock.tick(host::paces_frames() ? 0 : fps_cap);
    delta_time = static_cast<double>(elapsed_ms) * time_factor / 1000.0;
    if (on_frame_end)
        on_frame_end(event->frame_events, elapsed_ms);
    return true;
}

void Game::finish() {
    for (std::size_t i = 0; i < m_systems.size(); ++i) {
        RefPtr<System> system = m_systems[i].second;
        system->stop();
    }
}

} // namespace vorlix
