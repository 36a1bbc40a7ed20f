/*
 * Times a frame of collision work on 100 and 1000 boxes, setting the engine's pass against a naive
 * loop over plain rectangles. Both sides build their scene from the same fixed seed, so each case
 * starts from the same boxes. The pass runs with three values of broad_phase_min_tests, and its
 * contacts are counted in a static total that is reset before the timing.
 */
#include "bench/harness.h"
#include "bench/sections.h"

#include "engine/game.h"
#include "engine/platform/scripted/scripted_platform.h"
#include "engine/systems/collision.h"

#include <cstdio>
#include <limits>
#include <memory>
#include <random>

namespace vorlix::bench {

namespace {

class BenchEntity final : public Entity, public ReactsToCollisions {
    VORLIX_OBJECT(BenchEntity, Entity, ReactsToCollisions)
public:
    // One total for all entities; time_pass() takes two calls as one contact.
    void _on_collide(Entity&) override { ++contacts; }
    static inline long long contacts = 0;
};

// Coins drifting right and dragons flying left over the window, wrapping around at its
// edges; one box in ten stays at rest.
struct Mover {
    Rect rect;
    int speed;
};

// Of the ten kinds drawn, 0 rests, 1 to 3 fly left at 10 a frame and 4 to 9 drift right at 1 to 3.
// The braces fix the order of the draws from left to right, which ordinary call arguments would
// not.
std::vector<Mover> make_scene(int count) {
    std::mt19937 random(42);
    auto draw = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::vector<Mover> scene;
    for (int i = 0; i < count; ++i) {
        int const kind = draw(0, 9);
        if (kind == 0) {
            int const size = draw(32, 64);
            scene.push_back({{draw(0, 1280), draw(0, 720), size, size}, 0});
        } else if (kind <= 3) {
            scene.push_back({{draw(-100, 1380), draw(0, 680), 60, 43}, -10});
        } else {
            int const size = draw(32, 64);
            scene.push_back({{draw(-100, 1380), draw(0, 680), size, size}, draw(1, 3)});
        }
    }
    return scene;
}

// The overshoot is dropped: 1379 plus 3 is 1382, which becomes -100, not -98.
void step(Mover& mover) {
    mover.rect.x += mover.speed;
    if (mover.rect.x > 1380)
        mover.rect.x = -100;
    else if (mover.rect.x < -100)
        mover.rect.x = 1380;
}

// The naive reference: every moved rectangle against every rectangle, with an inline
// test on the scene's plain rectangles (all of positive size here).
double time_reference(int count) {
    // Boxes that only touch do not overlap: one at x 0 with width 32 misses one at x 32.
    auto overlap = [](Rect const& a, Rect const& b) {
        return a.x < b.x + b.w && a.y < b.y + b.h && a.x + a.w > b.x && a.y + a.h > b.y;
    };
    auto scene = make_scene(count);
    long long overlaps = 0;
    double const ns = time_ns([&] {
        for (auto& mover : scene)
            step(mover);
        for (std::size_t i = 0; i < scene.size(); ++i) {
            if (scene[i].speed == 0)
                continue;
            for (std::size_t j = 0; j < scene.size(); ++j) {
                if (i != j && overlap(scene[i].rect, scene[j].rect))
                    ++overlaps;
            }
        }
    });
    // Uses the count after the timing, so that the loops have a result the optimiser must account
    // for.
    if (overlaps < 0)
        std::printf("impossible\n");
    return ns;
}

// The engine's pass on the same scene: moved boxes write their rectangle and ask for a
// test as their entity tick would, then one pass runs.
double time_pass(int count, std::size_t broad_phase_min_tests, double* contacts_per_frame) {
    Game game(std::make_unique<ScriptedPlatform>(), std::make_unique<ScriptedRandom>());
    game.initialize_game();
    game.collision->broad_phase_min_tests = broad_phase_min_tests;
    auto scene = make_scene(count);
    std::vector<RefPtr<BenchEntity>> entities;
    std::vector<RefPtr<CollisionHitBox>> boxes;
    for (auto const& mover : scene) {
        auto entity = make<BenchEntity>();
        auto box = entity->attach_component(make<CollisionHitBox>(false));
        box->set_rect(mover.rect);
        entities.push_back(entity);
        boxes.push_back(box);
    }
    // Settles the overlaps of the starting scene before the count is reset, so that they are not
    // taken for contacts made by moving.
    game.collision->refresh_collisions();
    BenchEntity::contacts = 0;
    // Counted inside the timed work, however often that is run: 600 calls over 100 frames give 3.0
    // contacts per frame.
    long long frames = 0;
    double const ns = time_ns([&] {
        for (std::size_t i = 0; i < scene.size(); ++i) {
            if (scene[i].speed == 0)
                continue;
            step(scene[i]);
            boxes[i]->set_rect(scene[i].rect);
            game.collision->refresh_hit_box(*boxes[i]);
            boxes[i]->rect_set = false;
        }
        game.collision->refresh_collisions();
        ++frames;
    });
    *contacts_per_frame = static_cast<double>(BenchEntity::contacts) / 2.0 / static_cast<double>(frames);
    return ns;
}

} // namespace

void run_collision() {
    print_header(
        "Collision pass: 90% of the boxes move each frame, window-sized field (ratio to the naive loop)");
    for (int count : {100, 1000}) {
        double const reference = time_reference(count);
        std::string const prefix = std::to_string(count) + " boxes: ";
        // The naive loop is its own reference, which makes it the base for the ratios below.
        print_case(prefix + "naive loop, moved x all rectangles", reference, reference);
        double contacts = 0;
        // The largest threshold keeps the pass on its plain loop, and 0 below puts it on the grid.
        // Each run overwrites `contacts`, so the figure printed at the end is from the last one.
        double const plain = time_pass(count, std::numeric_limits<std::size_t>::max(), &contacts);
        print_case(prefix + "pass, plain loop", plain, reference);
        double const grid = time_pass(count, 0, &contacts);
        print_case(prefix + "pass, grid", grid, reference);
        // A collision system is made just to read the threshold it starts with, so this case
        // follows that default if it changes.
        double const chosen = time_pass(count, make<CollisionSystem>()->broad_phase_min_tests, &contacts);
        print_case(prefix + "pass, as shipped", chosen, reference);
        std::printf("  (%.1f new contacts per frame)\n", contacts);
    }
}

} // namespace vorlix::bench
