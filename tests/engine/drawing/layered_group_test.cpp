/*
 * Checks the order of sprites in the world group, lowest layer first and, within a layer, the
 * latest to enter it last. Each step changes one sprite and builds on the order the step before
 * left behind.
 */
#include "engine/drawing/layered_group.h"
#include "support/palette.h"

#include "support/rendering_fixture.h"
#include <functional>

namespace vorlix {
namespace {

using testing::RenderingFixture;
using namespace testing::palette;

using LayeredGroupTest = RenderingFixture;

TEST_F(LayeredGroupTest, members_are_ordered_by_layer_then_by_coming_into_it) {
    auto const a = show(Surface::create(1, 1), {}, 5);
    auto const b = show(Surface::create(1, 1), {}, 0);
    auto const c = show(Surface::create(1, 1), {}, 5);
    auto const d = show(Surface::create(1, 1), {}, -3);
    EXPECT_EQ(world().sprites(), (std::vector<RefPtr<Sprite>>{d, b, a, c}));

    struct Step {
        std::function<void()> change;
        std::vector<RefPtr<Sprite>> order;
        std::vector<int> layers;
    };
    for (auto const& step : {
             // Setting the layer a sprite already has still counts as coming into it, so a moves
             // behind c.
             Step{[&] { a->change_layer(5); }, {d, b, c, a}, {-3, 0, 5, 5}},
             Step{[&] { b->change_layer(300); }, {d, c, a, b}, {-3, 5, 5, 300}},
             Step{[&] { d->move_to_front(); }, {c, a, b, d}, {5, 5, 300, 300}},
             Step{[&] { b->move_to_back(); }, {b, c, a, d}, {4, 5, 5, 300}},
             Step{[&] { a->change_layer(4); }, {b, a, c, d}, {4, 4, 5, 300}},
         }) {
        step.change();
        EXPECT_EQ(world().sprites(), step.order);
        std::vector<int> layers;
        for (auto const& sprite : world().sprites())
            layers.push_back(sprite->layer);
        EXPECT_EQ(layers, step.layers);
    }
}

} // namespace
} // namespace vorlix
