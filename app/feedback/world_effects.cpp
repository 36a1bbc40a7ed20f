#include "app/feedback/world_effects.h"

#include "app/feedback/effect_pictures.h"
#include "app/feedback/text_layout.h"
#include "engine/game.h"
#include "game/coins.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

namespace vorlix {

using effect_pictures::Canvas;
using effect_pictures::Fading;
using effect_pictures::Spark;

namespace {

// The run's seed, read without a draw; tests that script the draws have none.
std::uint64_t run_seed() {
    auto const* seeded = dynamic_cast<SystemRandom const*>(&game().random());
    return seeded ? seeded->seed() : 0;
}

// The effects' stream must not repeat the game's own draws.
constexpr std::uint64_t effects_stream = 0x6A09E667F3BCC909u;

constexpr double burst_seconds = 0.45;
constexpr double flash_seconds = 0.22;
constexpr double ring_seconds = 0.3;
constexpr double score_seconds = 0.9;
constexpr double fire_flash_seconds = 0.4;

constexpr Color gold_sparks[] = {{255, 230, 90, 255}, {255, 175, 40, 255}, {255, 255, 215, 255}};
constexpr Color wizard_sparks[] = {{120, 200, 255, 255}, {185, 120, 255, 255}, {235, 225, 255, 255}};

} // namespace

struct WorldEffects::Label {
    Vector2 centre;
    double age = 0;
    // The age at which a newer label near it made it give way.
    std::optional<double> gave_way_at;
};

WorldEffects::WorldEffects(TextLayout const& text)
    : m_text(text), m_random(run_seed() ^ effects_stream), m_effects(RenderingGroup::DEFAULT),
      m_hook(std::make_unique<FrameHook>([this] { m_effects.update(game().delta_time); })) {
    add_listener(*this);
}

WorldEffects::~WorldEffects() {
    remove_listener(*this);
}

void WorldEffects::game_started() {
    m_effects.clear();
    m_labels.clear();
}

void WorldEffects::game_lost(GameResult const& /*result*/) {
    m_effects.clear();
    m_labels.clear();
}

void WorldEffects::coin_hit(Entity const& coin, int reward) {
    bool const wizard = dynamic_cast<WizardCoinEntity const*>(&coin) != nullptr;
    Rect const area = drawn_area(coin);
    Vector2 const centre = centre_of(area);

    auto const& palette = wizard ? wizard_sparks : gold_sparks;
    std::vector<Spark> sparks;
    int const count = wizard ? 18 : 16;
    for (int i = 0; i < count; ++i) {
        double const angle = 2 * std::numbers::pi * i / count + m_random.randint(-30, 30) / 100.0;
        sparks.push_back({angle, static_cast<double>(m_random.randint(220, 380)), m_random.randint(4, 8),
                          palette[m_random.randint(0, 2)]});
    }
    int const size = std::max(area.w, 16);
    constexpr int half = 112;
    // A white-hot flash, a ring of light running out and the sparks: gold coins burn warm,
    // wizard coins violet.
    auto const flash =
        effect_pictures::glow(size, wizard ? Color{230, 210, 255, 255} : Color{255, 245, 200, 255});
    Color const ring_color = wizard ? Color{190, 150, 255, 230} : Color{255, 205, 80, 230};
    auto canvas = std::make_shared<Canvas>(2 * half, 2 * half);
    double const peak = m_flash_peak;
    m_effects.add(layer, burst_seconds,
                  [canvas, sparks, flash, ring_color, size, centre, peak](Sprite& sprite, double age) {
                      auto const& picture = canvas->next();
                      if (age < flash_seconds)
                          picture->draw_over(*flash, half - size, half - size,
                                             peak * (1 - age / flash_seconds));
                      if (age < ring_seconds) {
                          double const grown = age / ring_seconds;
                          Color color = ring_color;
                          color.a = static_cast<std::uint8_t>(color.a * (1 - grown));
                          effect_pictures::draw_ring(*picture, half, half,
                                                     static_cast<int>(size * (0.5 + 1.1 * grown)), 5, color);
                      }
                      effect_pictures::draw_sparks(*picture, sparks, age, burst_seconds);
                      show_picture(sprite, picture, static_cast<int>(centre.x) - half,
                                   static_cast<int>(centre.y) - half);
                  });

    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "+" + std::to_string(...).
    std::string label_text = "+";
    label_text += std::to_string(reward);
    // Outlined: the wizard's pale blue must read on the violet sky as well as gold on grass.
    auto const score = std::make_shared<Fading>(m_text.outlined(
        TextLayout::score_size, label_text, wizard ? Color{175, 205, 255} : Color{255, 225, 80}));
    // Older labels near this place give way: at full opacity for half their time, they would
    // otherwise stand over the new one while the lane keeps killing there.
    std::erase_if(m_labels, [](auto const& weak) { return weak.expired(); });
    for (auto const& weak : m_labels)
        if (auto older = weak.lock();
            !older->gave_way_at &&
            std::hypot(older->centre.x - centre.x, older->centre.y - centre.y) < give_way_distance)
            older->gave_way_at = older->age;
    auto const label = std::make_shared<Label>(Label{centre, 0, std::nullopt});
    m_labels.push_back(label);
    m_effects.add(layer, score_seconds, [score, label](Sprite& sprite, double age) {
        label->age = age;
        double opacity = (score_seconds - age) / (score_seconds / 2);
        if (label->gave_way_at)
            opacity = std::min(opacity, 1 - (age - *label->gave_way_at) / give_way_seconds);
        double const rise = 44 * std::sin(age / score_seconds * std::numbers::pi / 2);
        auto const& picture = score->picture();
        Vector2 const centre = label->centre;
        show_picture(sprite, score->at(std::max(0.0, opacity)),
                     static_cast<int>(centre.x) - picture->width() / 2,
                     static_cast<int>(centre.y - picture->height() - rise));
    });
}

void WorldEffects::shot_blocked(Entity const& fire) {
    Vector2 const centre = centre_of(drawn_area(fire));
    // A white-hot glow over the fire and a cold ring running out past its edges: it must
    // read at a glance among coins, dragons and sparks.
    constexpr int radius = 96;
    constexpr int half = 128;
    auto const glow = effect_pictures::glow(radius, {235, 250, 255, 255});
    auto canvas = std::make_shared<Canvas>(2 * half, 2 * half);
    double const peak = m_flash_peak;
    m_effects.add(layer, fire_flash_seconds, [glow, canvas, centre, peak](Sprite& sprite, double age) {
        double const done = age / fire_flash_seconds;
        auto const& picture = canvas->next();
        picture->draw_over(*glow, half - radius, half - radius, peak * (1 - done));
        Color ring{150, 225, 255, 255};
        // Softened, the ring still shows the block, only less bright than the glow was.
        ring.a = static_cast<std::uint8_t>(std::lround(255 * std::min(1.0, 2 * peak) * (1 - done)));
        effect_pictures::draw_ring(*picture, half, half, static_cast<int>(48 + 76 * std::sqrt(done)), 8,
                                   ring);
        show_picture(sprite, picture, static_cast<int>(centre.x) - half, static_cast<int>(centre.y) - half);
    });
}

} // namespace vorlix
