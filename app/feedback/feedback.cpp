#include "app/feedback/feedback.h"

#include "app/feedback/effect_pictures.h"
#include "app/records.h"
#include "engine/fonts.h"
#include "engine/game.h"
#include "engine/systems/event.h"
#include "game/coins.h"
#include "game/counters.h"
#include "game/powerup_menu.h"
#include "game/shopkeeper.h"
#include "game/vorlix.h"

#include <SDL_ttf.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

namespace vorlix {

using effect_pictures::Canvas;
using effect_pictures::Fading;
using effect_pictures::Spark;

namespace {

constexpr Vector2 window{1280, 720};

// Where an entity was last drawn: its sprite's rectangle at the picture's size.
Rect drawn_area(Entity const& entity) {
    if (auto sprite = entity.get_component<VorlixSprite>(); sprite && sprite->image)
        return {sprite->rect.x, sprite->rect.y, sprite->image->width(), sprite->image->height()};
    return Rect::from_doubles(entity.position().x, entity.position().y, 0, 0);
}

Vector2 centre_of(Rect const& area) {
    return {area.x + area.w / 2.0, area.y + area.h / 2.0};
}

Color mix(Color from, Color to, double amount) {
    auto channel = [amount](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(std::lround(a + (b - a) * std::clamp(amount, 0.0, 1.0)));
    };
    return {channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b), channel(from.a, to.a)};
}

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
constexpr double fire_flash_seconds = 0.3;
constexpr double purchase_seconds = 0.35;
constexpr double loss_glow_seconds = 0.8;
// How long the loss stays marked over the game-over screen.
constexpr double loss_marker_seconds = 1.0;
constexpr double banner_seconds = 1.8;
constexpr double notice_seconds = 1.2;
constexpr int ring_steps = 90;
// The timer ring stands 18 pixels around the shopkeeper's picture.
constexpr int ring_radius = ZubrikBoss::size / 2 + 18;
constexpr int marker_radius = 44;
// The wave's banner lies between y 150 and 246: below the top of the window, above the
// lane of the coins.
constexpr int banner_top = 150;

// Fonts by requested size (drawn at two thirds of it).
constexpr int hud_size = 24;
constexpr int score_size = 36;
constexpr int hint_size = 30;
constexpr int banner_size = 72;
constexpr int pause_size = 120;

constexpr Color gold_sparks[] = {{255, 230, 90, 255}, {255, 175, 40, 255}, {255, 255, 215, 255}};
constexpr Color wizard_sparks[] = {{120, 200, 255, 255}, {185, 120, 255, 255}, {235, 225, 255, 255}};

} // namespace

Feedback::Feedback(SoundSink* sound, Records const* records)
    : m_sound(sound), m_records(records), m_random(run_seed() ^ effects_stream) {
    add_listener(*this);
    m_tick = game().ticking->add_tick_function([this] { update(); }, TickOrder::PRE_RENDER);
    m_controls = overlay(hud_layer);
    m_wave_corner = overlay(hud_layer);
    m_ring_track = overlay(hud_layer);
    m_ring = overlay(hud_layer);
    m_hint = overlay(hud_layer);
    m_pause = overlay(pause_layer);
    m_best_score = overlay(hud_layer);
    m_result = overlay(hud_layer);

    // Everything kept for the run is made now, so that its memory stays flat from the first
    // game over on; the pictures of effects come and go with them.
    for (int size : {hud_size, score_size, hint_size, banner_size, pause_size})
        m_fonts[size] = TTF_WasInit() == 0 ? nullptr : Font::create(size);
    m_pause_picture = effect_pictures::panel(1280, 720, {0, 0, 0, 165});
    auto const title = text(pause_size, "PAUSE", {255, 255, 255});
    auto const line = text(hint_size, "ÉCHAP POUR REPRENDRE", {230, 230, 230});
    effect_pictures::draw_over(*m_pause_picture, *title, (1280 - title->width()) / 2, 260);
    effect_pictures::draw_over(*m_pause_picture, *line, (1280 - line->width()) / 2, 400);
    m_hint_picture.emplace(text(hint_size, "Clique sur le marchand !", {255, 240, 170}));
    m_ring_canvas.emplace(2 * ring_radius, 2 * ring_radius);
    m_ring_track_picture = effect_pictures::ring(ring_radius, 7, {255, 255, 255, 60});
}

Feedback::~Feedback() {
    // Dropped from the tick list without destroying the entry: a destroyed component writes
    // a log line, and this layer never does.
    m_tick->removal_pending = true;
    for (auto const& effect : m_effects)
        effect.sprite->leave_all_groups();
    for (auto const* sprite :
         {&m_controls, &m_wave_corner, &m_ring_track, &m_ring, &m_hint, &m_pause, &m_best_score, &m_result})
        (*sprite)->leave_all_groups();
    remove_listener(*this);
}

RefPtr<Sprite> Feedback::overlay(int layer) {
    auto sprite = make<Sprite>();
    hide(*sprite);
    sprite->layer = layer;
    game().renderer->add_sprite(*sprite, RenderingGroup::UI);
    return sprite;
}

void Feedback::show(Sprite& sprite, RefPtr<Surface> const& image, int x, int y) {
    if (sprite.image == image && sprite.rect.x == x && sprite.rect.y == y)
        return;
    sprite.image = image;
    sprite.rect = {x, y, image->width(), image->height()};
    sprite.dirty = 1;
}

void Feedback::hide(Sprite& sprite) {
    show(sprite, EMPTY_SURFACE(), 0, 0);
}

RefPtr<Surface> Feedback::text(int requested_size, std::string_view words, Color color) {
    auto const& font = m_fonts.at(requested_size);
    if (!font)
        return EMPTY_SURFACE();
    return effect_pictures::shadowed_text(*font, words, color);
}

void Feedback::play(std::string_view name) {
    if (m_sound)
        m_sound->play(name);
}

void Feedback::music(std::string_view name) {
    if (m_sound)
        m_sound->music(name);
}

void Feedback::add_effect(RenderingGroup group, int layer, double duration,
                          std::function<void(Sprite&, double)> animate, std::function<void()> on_end) {
    auto sprite = make<Sprite>();
    sprite->layer = layer;
    animate(*sprite, 0);
    game().renderer->add_sprite(*sprite, group);
    m_effects.push_back({std::move(sprite), 0, duration, std::move(animate), std::move(on_end), true});
}

void Feedback::clear_effects() {
    for (auto const& effect : m_effects)
        effect.sprite->leave_all_groups();
    m_effects.clear();
}

void Feedback::update() {
    watch_mute_key();
    double const d = game().delta_time;
    std::vector<std::function<void()>> ended;
    std::erase_if(m_effects, [&](Effect& effect) {
        // An effect made in this frame shows its first picture as it is.
        if (effect.fresh) {
            effect.fresh = false;
            return false;
        }
        effect.age += d;
        if (effect.age < effect.duration) {
            effect.animate(*effect.sprite, effect.age);
            return false;
        }
        effect.sprite->leave_all_groups();
        if (effect.on_end)
            ended.push_back(std::move(effect.on_end));
        return true;
    });
    for (auto const& end : ended)
        end();
    watch_shopkeeper();
    watch_shop();
    watch_pause();
}

void Feedback::watch_mute_key() {
    if (!m_sound)
        return;
    for (auto const& event : game().event->frame_events) {
        if (event.type != EventType::KeyPress || event.key != SDLK_m)
            continue;
        bool const muted = m_sound->toggle_mute();
        auto notice =
            std::make_shared<Fading>(text(hud_size, muted ? "SON COUPÉ" : "SON ACTIVÉ", {255, 255, 255}));
        add_effect(RenderingGroup::UI, notice_layer, notice_seconds, [notice](Sprite& sprite, double age) {
            show(sprite, notice->at((notice_seconds - age) / 0.3), 20, 660);
        });
    }
}

void Feedback::watch_pause() {
    if (game().time_factor != 0) {
        hide(*m_pause);
        return;
    }
    show(*m_pause, m_pause_picture, 0, 0);
}

void Feedback::watch_shopkeeper() {
    RefPtr<ZubrikBoss> waiting;
    if (game().world->count_entities(typeid(ZubrikBoss)) > 0) {
        for (auto const& shopkeeper : game().world->get_entities<ZubrikBoss>()) {
            if (shopkeeper->phase == 1 && shopkeeper->click_timer) {
                waiting = shopkeeper;
                break;
            }
        }
    }
    if (!waiting) {
        m_shopkeeper_waiting = false;
        m_ring_step = -1;
        for (auto* sprite : {m_hint.ptr(), m_ring_track.ptr(), m_ring.ptr()})
            hide(*sprite);
        return;
    }
    if (!m_shopkeeper_waiting)
        play("shopkeeper_arrives");
    m_shopkeeper_waiting = true;

    Vector2 const corner = waiting->position();
    int const centre_x = static_cast<int>(corner.x) + ZubrikBoss::size / 2;
    int const centre_y = static_cast<int>(corner.y) + ZubrikBoss::size / 2;
    constexpr int radius = ring_radius;
    double const left = std::clamp(*waiting->click_timer / ZubrikBoss::click_window, 0.0, 1.0);
    int const step = static_cast<int>(std::ceil(left * ring_steps));
    if (step != m_ring_step) {
        m_ring_step = step;
        double const portion = static_cast<double>(step) / ring_steps;
        // Green while there is time, through yellow to red as it runs out.
        Color const color = portion > 0.5 ? mix({250, 215, 60}, {90, 225, 90}, (portion - 0.5) * 2)
                                          : mix({240, 60, 40}, {250, 215, 60}, portion * 2);
        auto const& picture = m_ring_canvas->next();
        effect_pictures::draw_ring(*picture, radius, radius, radius, 7, color, portion);
        show(*m_ring, picture, centre_x - radius, centre_y - radius);
    }
    show(*m_ring_track, m_ring_track_picture, centre_x - radius, centre_y - radius);

    // A slow pulse, on the window's own clock so that it follows the pause.
    double const elapsed = ZubrikBoss::click_window - *waiting->click_timer;
    double const opacity = 0.7 + 0.3 * std::cos(elapsed * 2 * std::numbers::pi * 1.5);
    auto const& hint = m_hint_picture->picture();
    show(*m_hint, m_hint_picture->at(opacity), centre_x - hint->width() / 2,
         centre_y - radius - 8 - hint->height());
}

void Feedback::watch_shop() {
    bool const open = game().world->count_entities(typeid(PowerupMenu)) > 0;
    if (open == m_shop_open)
        return;
    m_shop_open = open;
    // The shop that the game over takes away closes without a sound of its own.
    if (open)
        play("shop_open");
    else if (!game_over)
        play("shop_close");
}

void Feedback::start_screen() {
    music("music_menu");
    static constexpr std::string_view lines[] = {
        "↑ ↓ OU W S : DÉPLACER LE FEU",
        "ESPACE OU CLIC GAUCHE : LANCER DES DRAGONS",
        "ENTRE LES VAGUES, CLIQUE SUR LE MARCHAND : BOUTIQUE",
        "ÉCHAP : PAUSE    M : SON    F11 : PLEIN ÉCRAN",
        "MANETTE : STICK, A, START    B : FERMER LA BOUTIQUE",
    };
    constexpr int line_height = 30;
    std::vector<RefPtr<Surface>> words;
    int width = 0;
    for (auto const line : lines) {
        words.push_back(text(hud_size, line, {255, 255, 255}));
        width = std::max(width, words.back()->width() + 48);
    }
    constexpr int line_count = static_cast<int>(std::size(lines));
    auto picture = effect_pictures::panel(width, line_height * line_count + 20, {0, 0, 0, 130});
    int y = 10;
    for (auto const& line : words) {
        effect_pictures::draw_over(*picture, *line, (width - line->width()) / 2, y);
        y += line_height;
    }
    // Below JOUER, which ends at y 420, without touching it.
    show(*m_controls, picture, (1280 - width) / 2, 446);
    show_best_score();
}

void Feedback::show_best_score() {
    auto const best = m_records ? m_records->best() : std::nullopt;
    if (!best)
        return hide(*m_best_score);
    auto const line =
        text(hud_size,
             "MEILLEUR SCORE : " + std::to_string(best->score) + "  ·  VAGUE " + std::to_string(best->wave),
             {255, 225, 120});
    // On the ground, below the controls.
    show(*m_best_score, line, (1280 - line->width()) / 2, 650);
}

void Feedback::show_result(GameResult const& result) {
    if (!m_records)
        return;
    auto const best = m_records->best();
    std::vector<RefPtr<Surface>> lines;
    lines.push_back(text(
        score_size, "SCORE " + std::to_string(result.score) + "  ·  VAGUE " + std::to_string(result.wave),
        {255, 255, 255}));
    if (m_records->last_game().new_best)
        lines.push_back(text(hint_size, "Nouveau record !", {255, 215, 80}));
    else if (best)
        lines.push_back(
            text(hud_size,
                 "MEILLEUR : " + std::to_string(best->score) + "  ·  VAGUE " + std::to_string(best->wave),
                 {255, 225, 120}));
    int width = 0;
    int height = 16;
    for (auto const& line : lines) {
        width = std::max(width, line->width() + 48);
        height += line->height() + 6;
    }
    auto picture = effect_pictures::panel(width, height, {0, 0, 0, 130});
    int y = 8;
    for (auto const& line : lines) {
        effect_pictures::draw_over(*picture, *line, (width - line->width()) / 2, y);
        y += line->height() + 6;
    }
    // Between the title, which ends at y 265, and REJOUER, which starts at y 445.
    show(*m_result, picture, (1280 - width) / 2, 300);
}

void Feedback::game_started() {
    clear_effects();
    hide(*m_controls);
    hide(*m_wave_corner);
    hide(*m_best_score);
    hide(*m_result);
    m_got_through.reset();
    music("music_play");
}

void Feedback::button_pressed() {
    play("button");
}

void Feedback::dragon_shot() {
    play("shot");
}

void Feedback::coin_hit(Entity const& coin, int reward) {
    bool const wizard = dynamic_cast<WizardCoinEntity const*>(&coin) != nullptr;
    play(wizard ? "coin_hit_wizard" : "coin_hit_gold");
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
    add_effect(RenderingGroup::DEFAULT, world_layer, burst_seconds,
               [canvas, sparks, flash, ring_color, size, centre](Sprite& sprite, double age) {
                   auto const& picture = canvas->next();
                   if (age < flash_seconds)
                       effect_pictures::draw_over(*picture, *flash, half - size, half - size,
                                                  1 - age / flash_seconds);
                   if (age < ring_seconds) {
                       double const grown = age / ring_seconds;
                       Color color = ring_color;
                       color.a = static_cast<std::uint8_t>(color.a * (1 - grown));
                       effect_pictures::draw_ring(*picture, half, half,
                                                  static_cast<int>(size * (0.5 + 1.1 * grown)), 5, color);
                   }
                   effect_pictures::draw_sparks(*picture, sparks, age, burst_seconds);
                   show(sprite, picture, static_cast<int>(centre.x) - half,
                        static_cast<int>(centre.y) - half);
               });

    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "+" + std::to_string(...).
    std::string label = "+";
    label += std::to_string(reward);
    auto const score = std::make_shared<Fading>(
        text(score_size, label, wizard ? Color{175, 205, 255} : Color{255, 225, 80}));
    add_effect(RenderingGroup::DEFAULT, world_layer, score_seconds,
               [score, centre](Sprite& sprite, double age) {
                   double const rise = 44 * std::sin(age / score_seconds * std::numbers::pi / 2);
                   auto const& picture = score->picture();
                   show(sprite, score->at((score_seconds - age) / (score_seconds / 2)),
                        static_cast<int>(centre.x) - picture->width() / 2,
                        static_cast<int>(centre.y - picture->height() - rise));
               });
}

void Feedback::wizard_trembles() {
    play("wizard_tremble");
}

void Feedback::wizard_shot() {
    play("wizard_shot");
}

void Feedback::shot_blocked(Entity const& fire) {
    play("shot_blocked");
    Vector2 const centre = centre_of(drawn_area(fire));
    constexpr int radius = 70;
    auto const flash = std::make_shared<Fading>(effect_pictures::glow(radius, {200, 240, 255, 235}));
    add_effect(RenderingGroup::DEFAULT, world_layer, fire_flash_seconds,
               [flash, centre](Sprite& sprite, double age) {
                   show(sprite, flash->at(1 - age / fire_flash_seconds), static_cast<int>(centre.x) - radius,
                        static_cast<int>(centre.y) - radius);
               });
}

void Feedback::got_through(Entity const& coin_or_shot) {
    Rect const area = drawn_area(coin_or_shot);
    // Where it is now, which may lie beyond the window's edge.
    m_got_through = coin_or_shot.position() + Vector2(area.w / 2.0, area.h / 2.0);
}

void Feedback::game_lost(GameResult const& result) {
    clear_effects();
    hide(*m_wave_corner);
    music("");
    play("loss");
    show_result(result);
    if (!m_got_through)
        return;
    // Kept inside the window, so that a coin gone past the edge is still pointed at.
    constexpr double margin = marker_radius + 6;
    Vector2 const place{std::clamp(m_got_through->x, margin, window.x - margin),
                        std::clamp(m_got_through->y, margin, window.y - margin)};
    m_got_through.reset();

    constexpr int glow_radius = 140;
    auto const red = std::make_shared<Fading>(effect_pictures::glow(glow_radius, {255, 30, 20, 230}), 8);
    add_effect(RenderingGroup::UI, loss_layer, loss_glow_seconds, [red, place](Sprite& sprite, double age) {
        show(sprite, red->at(1 - age / loss_glow_seconds), static_cast<int>(place.x) - glow_radius,
             static_cast<int>(place.y) - glow_radius);
    });
    auto ring = effect_pictures::ring(marker_radius, 7, {255, 45, 35, 255});
    auto const cross = text(banner_size, "✕", {255, 45, 35});
    effect_pictures::draw_over(*ring, *cross, marker_radius - cross->width() / 2,
                               marker_radius - cross->height() / 2);
    auto const marker = std::make_shared<Fading>(std::move(ring));
    add_effect(
        RenderingGroup::UI, loss_layer, loss_marker_seconds,
        [marker, place](Sprite& sprite, double age) {
            // Three beats, then a fade in the last fifth of a second.
            double const beat = 0.75 + 0.25 * std::cos(age * 3 * 2 * std::numbers::pi);
            show(sprite, marker->at(std::min(beat, (loss_marker_seconds - age) / 0.2)),
                 static_cast<int>(place.x) - marker_radius, static_cast<int>(place.y) - marker_radius);
        },
        [this] { music("music_menu"); });
}

void Feedback::wave_listed(int level) {
    play("new_wave");
    std::string const words = "VAGUE " + std::to_string(level);
    show(*m_wave_corner, text(hud_size, words, {255, 255, 255}), 20, 16);

    // A dark band behind the title.
    auto const title = text(banner_size, words, {255, 230, 140});
    int const width = title->width() + 240;
    auto band = effect_pictures::panel(width, 96, {0, 0, 0, 120});
    effect_pictures::draw_over(*band, *title, (width - title->width()) / 2, (96 - title->height()) / 2);
    // It drops into place at once and fades out in a few steps: a wide picture is costly to
    // fade finely, and waves come often.
    auto const banner = std::make_shared<Fading>(std::move(band), 6);
    add_effect(RenderingGroup::UI, banner_layer, banner_seconds, [banner, width](Sprite& sprite, double age) {
        int const drop = static_cast<int>(std::lround(20 * std::max(0.0, 1 - age / 0.15)));
        show(sprite, banner->at((banner_seconds - age) / 0.35), (1280 - width) / 2, banner_top - drop);
    });
}

void Feedback::purchase(bool done, Rect button) {
    play(done ? "purchase" : "purchase_refused");
    constexpr int border = 6;
    auto const flash = std::make_shared<Fading>(
        effect_pictures::panel(button.w + 2 * border, button.h + 2 * border,
                               done ? Color{255, 255, 225, 210} : Color{255, 40, 40, 190}));
    add_effect(RenderingGroup::UI, banner_layer, purchase_seconds,
               [flash, done, button](Sprite& sprite, double age) {
                   double const left = 1 - age / purchase_seconds;
                   // A refusal shakes its head.
                   int const shake = done ? 0 : static_cast<int>(std::lround(7 * std::sin(age * 55) * left));
                   show(sprite, flash->at(left), button.x - border + shake, button.y - border);
               });
}

} // namespace vorlix
