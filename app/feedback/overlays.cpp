#include "app/feedback/overlays.h"

#include "app/control_names.h"
#include "app/feedback/text_layout.h"
#include "app/feedback/world_effects.h"
#include "app/records.h"
#include "engine/game.h"
#include "engine/platform/host.h"
#include "engine/platform/input_map.h"
#include "engine/platform/platform.h"
#include "engine/systems/input.h"
#include "game/powerup_menu.h"
#include "game/shopkeeper.h"
#include "game/vorlix.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace vorlix {

using effect_pictures::Fading;

namespace {

constexpr Vector2 window{1280, 720};

Color mix(Color from, Color to, double amount) {
    auto channel = [amount](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(std::lround(a + (b - a) * std::clamp(amount, 0.0, 1.0)));
    };
    return {channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b), channel(from.a, to.a)};
}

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
// Steps of the last frame's fade: each is a blend of the whole window.
constexpr int last_frame_steps = 10;

// The start or the game-over screen: a pause there holds the next game, not this one.
bool on_a_menu() {
    return !game().world->get_entities<StartButtonEntity>().empty() ||
           !game().world->get_entities<RestartButtonEntity>().empty();
}

} // namespace

Overlays::Overlays(TextLayout const& text, Records const* records)
    : m_text(text), m_records(records), m_effects(RenderingGroup::UI) {
    m_controls = ui_sprite(hud_layer);
    m_wave_corner = ui_sprite(hud_layer);
    m_ring_track = ui_sprite(hud_layer);
    m_ring = ui_sprite(hud_layer);
    m_hint = ui_sprite(hud_layer);
    m_pause = ui_sprite(pause_layer);
    m_best_score = ui_sprite(hud_layer);
    m_result = ui_sprite(hud_layer);
    m_buy_look = ui_sprite(hud_layer);
    m_set_aside_notice = ui_sprite(notice_layer);
    m_touch_strip = ui_sprite(hud_layer);

    make_control_pictures();
    auto const buy = PowerupMenu::BUY_BUTTON_SIZE;
    m_buy_hover_picture =
        effect_pictures::panel(static_cast<int>(buy.x), static_cast<int>(buy.y), {255, 255, 255, 70});
    m_buy_pressed_picture =
        effect_pictures::panel(static_cast<int>(buy.x), static_cast<int>(buy.y), {0, 0, 0, 90});
    auto const close = PowerupMenu::CLOSE_BUTTON_SIZE;
    m_close_hover_picture =
        effect_pictures::panel(static_cast<int>(close.x), static_cast<int>(close.y), {255, 255, 255, 70});
    m_close_pressed_picture =
        effect_pictures::panel(static_cast<int>(close.x), static_cast<int>(close.y), {0, 0, 0, 90});
    m_last_frame_picture = Surface::create(1280, 720);
    m_last_frame_canvas.emplace(1280, 720);
    m_ring_canvas.emplace(2 * ring_radius, 2 * ring_radius);
    m_ring_track_picture = effect_pictures::ring(ring_radius, 7, {255, 255, 255, 60});
    m_hook = std::make_unique<FrameHook>([this] { update(); });
    add_listener(*this);
}

Overlays::~Overlays() {
    remove_listener(*this);
    for (auto const* sprite : {&m_controls, &m_wave_corner, &m_ring_track, &m_ring, &m_hint, &m_pause,
                               &m_best_score, &m_result, &m_buy_look, &m_set_aside_notice, &m_touch_strip})
        (*sprite)->leave_all_groups();
}

void Overlays::update() {
    m_effects.update(game().delta_time);
    watch_touch();
    watch_shopkeeper();
    watch_shop();
    watch_pause();
}

void Overlays::show_sound_notice(bool muted) {
    auto notice = std::make_shared<Fading>(
        m_text.text(TextLayout::hud_size, muted ? "SON COUPÉ" : "SON ACTIVÉ", {255, 255, 255}));
    m_effects.add(sound_notice_layer, notice_seconds, [notice](Sprite& sprite, double age) {
        show_picture(sprite, notice->at((notice_seconds - age) / 0.3), 20, 660);
    });
}

// A touch screen is known from the start in a page on a phone, else from its first touch.
void Overlays::watch_touch() {
    bool const touch = game().platform().touch_screen();
    if (touch == m_touch)
        return;
    m_touch = touch;
    make_control_pictures();
    if (m_controls->image && m_controls->image->width() > 0)
        show_controls();
}

void Overlays::watch_pause() {
    if (game().time_factor != 0)
        return hide_picture(*m_pause);
    show_picture(*m_pause, on_a_menu() ? m_menu_pause_picture : m_pause_picture, 0, 0);
}

// The shop's buttons answer the pointer as JOUER and REJOUER do: brighter under it, darker
// while pressed. Drawn over the rules' own button, whose picture stays as it is.
void Overlays::watch_shop() {
    auto const menus = game().world->get_entities<PowerupMenu>();
    if (menus.empty())
        return hide_picture(*m_buy_look);
    Vector2 const pointer = game().input->get_mouse_position();
    auto const& shop = *menus.front();
    for (auto const* button :
         {&shop.coins_pierced_upgrade_buy_button, &shop.fire_rate_upgrade_buy_button, &shop.close_button}) {
        if (!*button)
            continue;
        Rect const area = (*button)->background_sprite()->rect;
        if (pointer.x < area.x || pointer.x >= area.right() || pointer.y < area.y ||
            pointer.y >= area.bottom())
            continue;
        bool const pressed = game().input->is_mouse_left_click_down();
        bool const close = button == &shop.close_button;
        auto const& look = close ? (pressed ? m_close_pressed_picture : m_close_hover_picture)
                                 : (pressed ? m_buy_pressed_picture : m_buy_hover_picture);
        return show_picture(*m_buy_look, look, area.x + (area.w - look->width()) / 2,
                            area.y + (area.h - look->height()) / 2);
    }
    hide_picture(*m_buy_look);
}

void Overlays::watch_shopkeeper() {
    auto const waiting = ZubrikBoss::waiting_for_click();
    if (!waiting) {
        m_ring_step = -1;
        for (auto* sprite : {m_hint.ptr(), m_ring_track.ptr(), m_ring.ptr()})
            hide_picture(*sprite);
        return;
    }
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
        show_picture(*m_ring, picture, centre_x - radius, centre_y - radius);
    }
    show_picture(*m_ring_track, m_ring_track_picture, centre_x - radius, centre_y - radius);

    // A slow pulse, on the window's own clock so that it follows the pause.
    double const elapsed = ZubrikBoss::click_window - *waiting->click_timer;
    double const opacity = 0.7 + 0.3 * std::cos(elapsed * 2 * std::numbers::pi * 1.5);
    auto const& hint = m_hint_picture->picture();
    show_picture(*m_hint, m_hint_picture->at(opacity), centre_x - hint->width() / 2,
                 centre_y - radius - 8 - hint->height());
}

void Overlays::start_screen() {
    host::tell_playing(false);
    show_controls();
    show_best_score();
    show_set_aside_notice();
}

void Overlays::set_soften_flashes(bool on) {
    m_flash_peak = on ? WorldEffects::soft_flash_peak : 1.0;
}

void Overlays::make_control_pictures() {
    // The words name the player's own keys for the pause and the pad's own buttons.
    std::string const resume_words = m_touch ? std::string("TOUCHE LE BOUTON PAUSE POUR REPRENDRE")
                                             : keys_label(m_bindings[Action::Pause].keys) + " POUR REPRENDRE";
    m_pause_picture = effect_pictures::panel(1280, 720, {0, 0, 0, 165});
    auto const title = m_text.text(TextLayout::pause_size, "PAUSE", {255, 255, 255});
    auto const line = m_text.text(TextLayout::hint_size, resume_words, {230, 230, 230});
    m_pause_picture->draw_over(*title, (1280 - title->width()) / 2, 260);
    m_pause_picture->draw_over(*line, (1280 - line->width()) / 2, 400);
    // Escape on a menu pauses the next game before it starts: say so, and leave JOUER,
    // REJOUER and the result in sight.
    m_menu_pause_picture = effect_pictures::panel(1280, menu_pause_height, {0, 0, 0, 190});
    auto const held =
        m_text.text(TextLayout::hint_size, "PAUSE : LA PARTIE COMMENCERA EN PAUSE", {255, 255, 255});
    auto const resume = m_text.text(TextLayout::hud_size, resume_words, {230, 230, 230});
    m_menu_pause_picture->draw_over(*held, (1280 - held->width()) / 2, 18);
    m_menu_pause_picture->draw_over(*resume, (1280 - resume->width()) / 2, 68);
    std::string const shop_words = m_touch ? std::string("Touche le marchand !")
                                           : "Clique sur le marchand ou appuie sur ENTRÉE (manette : " +
                                                 button_label(SDL_CONTROLLER_BUTTON_X, m_pad) + ") !";
    m_hint_picture.emplace(m_text.text(TextLayout::hint_size, shop_words, {255, 240, 170}));
}

void Overlays::set_controls(Bindings const& bindings, std::optional<SDL_GameControllerType> pad) {
    if (bindings == m_bindings && pad == m_pad)
        return;
    m_bindings = bindings;
    m_pad = pad;
    // A pause showing takes the new words at its next frame (watch_pause).
    make_control_pictures();
    // Changed on the start screen (from the options), the card follows at once.
    if (m_controls->image && m_controls->image->width() > 0)
        show_controls();
}

void Overlays::show_controls() {
    std::vector<RefPtr<Surface>> words;
    // A phone shows the picture at half its size: fewer lines, larger.
    int const size = m_touch ? TextLayout::score_size : TextLayout::hud_size;
    for (auto const& line : m_touch ? touch_controls_card() : controls_card(m_bindings, m_pad))
        words.push_back(m_text.text(size, line, {255, 255, 255}));
    auto const picture = TextLayout::panel(words, {10, m_touch ? 38 : 30, 10}, {0, 0, 0, 130});
    // Below JOUER, which ends at y 420, without touching it.
    show_picture(*m_controls, picture, (1280 - picture->width()) / 2, 446);
    if (!m_touch)
        return hide_picture(*m_touch_strip);
    // The strip a thumb steers in, its halves marked.
    int const width = static_cast<int>(touch_strip_width(window.x));
    auto const strip = effect_pictures::panel(width, 720, {255, 255, 255, 36});
    strip->draw_over(*effect_pictures::panel(width, 2, {255, 255, 255, 110}), 0, 359);
    for (auto const& [arrow, y] : {std::pair{"↑", 180}, std::pair{"↓", 540}}) {
        auto const sign = m_text.text(TextLayout::banner_size, arrow, {255, 255, 255});
        strip->draw_over(*sign, (width - sign->width()) / 2, y - sign->height() / 2);
    }
    show_picture(*m_touch_strip, strip, 0, 0);
}

void Overlays::show_set_aside_notice() {
    auto const kept_as = m_records ? m_records->set_aside_as() : std::nullopt;
    if (!kept_as || m_set_aside_told)
        return;
    m_set_aside_told = true;
    auto const line =
        m_text.text(TextLayout::hud_size,
                    "Meilleurs scores abîmés : fichier mis de côté dans " + kept_as->filename().string(),
                    {255, 200, 150});
    auto const picture = TextLayout::panel(std::span(&line, 1), {8, 0, 8}, {0, 0, 0, 170});
    // Along the top, above JOUER.
    show_picture(*m_set_aside_notice, picture, (1280 - picture->width()) / 2, 20);
}

void Overlays::show_best_score() {
    auto const best = m_records ? m_records->best() : std::nullopt;
    if (!best)
        return hide_picture(*m_best_score);
    auto const line = m_text.text(TextLayout::hud_size,
                                  "MEILLEUR SCORE : " + std::to_string(best->score) + "  ·  VAGUE " +
                                      std::to_string(best->wave),
                                  {255, 225, 120});
    auto const picture = TextLayout::panel(std::span(&line, 1), {3, 0, 3}, {0, 0, 0, 130});
    // Between the title and JOUER: the ground below the controls holds the menus' buttons.
    show_picture(*m_best_score, picture, (1280 - picture->width()) / 2, best_score_top);
}

void Overlays::show_result(GameResult const& result) {
    if (!m_records)
        return;
    auto const best = m_records->best();
    std::vector<RefPtr<Surface>> lines;
    lines.push_back(
        m_text.text(TextLayout::score_size,
                    "SCORE " + std::to_string(result.score) + "  ·  VAGUE " + std::to_string(result.wave),
                    {255, 255, 255}));
    auto const& placed = m_records->last_game();
    // A game the table would take but the files could not keep claims no place in it.
    if (placed.index && !placed.kept)
        lines.push_back(m_text.text(TextLayout::hud_size, "SCORE NON ENREGISTRÉ", {255, 170, 140}));
    else if (placed.new_best)
        lines.push_back(m_text.text(TextLayout::hint_size, "NOUVEAU RECORD !", {255, 215, 80}));
    else if (placed.index)
        lines.push_back(m_text.text(TextLayout::hud_size, "ENTRE DANS LES MEILLEURS SCORES", {255, 215, 80}));
    if (!placed.new_best && best)
        lines.push_back(m_text.text(TextLayout::hud_size,
                                    "MEILLEUR : " + std::to_string(best->score) + "  ·  VAGUE " +
                                        std::to_string(best->wave),
                                    {255, 225, 120}));
    auto const picture = TextLayout::panel(lines, {8, 0, 8}, {0, 0, 0, 130});
    // Between the title, which ends at y 265, and REJOUER, which starts at y 445.
    show_picture(*m_result, picture, (1280 - picture->width()) / 2, 300);
}

void Overlays::game_started() {
    host::tell_playing(true);
    m_effects.clear();
    hide_picture(*m_controls);
    hide_picture(*m_touch_strip);
    hide_picture(*m_wave_corner);
    hide_picture(*m_best_score);
    hide_picture(*m_result);
    hide_picture(*m_set_aside_notice);
    m_got_through.reset();
}

void Overlays::got_through(Entity const& coin_or_shot) {
    Rect const area = drawn_area(coin_or_shot);
    // Where it is now, which may lie beyond the window's edge.
    m_got_through = coin_or_shot.position() + Vector2(area.w / 2.0, area.h / 2.0);
}

void Overlays::game_lost(GameResult const& result) {
    host::tell_playing(false);
    m_effects.clear();
    hide_picture(*m_wave_corner);
    hide_picture(*m_buy_look);
    show_last_frame();
    show_result(result);
    if (m_got_through)
        mark_loss();
}

// The rules put up the game-over screen in the frame of the loss. The window still holds
// the frame before it: that picture fades out over the new screen, so that the player sees
// what got through, under its marker.
void Overlays::show_last_frame() {
    Surface const& screen = game().platform().screen();
    if (screen.width() != m_last_frame_picture->width() || screen.height() != m_last_frame_picture->height())
        return;
    effect_pictures::copy_opaque(*m_last_frame_picture, screen);
    m_last_frame_step = last_frame_steps;
    m_effects.add(last_frame_layer, last_frame_seconds, [this](Sprite& sprite, double age) {
        int const step = static_cast<int>(std::ceil((1 - age / last_frame_seconds) * last_frame_steps));
        if (age == 0)
            return show_picture(sprite, m_last_frame_picture, 0, 0);
        if (step == m_last_frame_step)
            return;
        m_last_frame_step = step;
        auto const& picture = m_last_frame_canvas->next();
        picture->draw_over(*m_last_frame_picture, 0, 0, static_cast<double>(step) / last_frame_steps);
        show_picture(sprite, picture, 0, 0);
    });
}

void Overlays::mark_loss() {
    // Kept inside the window, so that a coin gone past the edge is still pointed at.
    constexpr double margin = marker_radius + 6;
    Vector2 const place{std::clamp(m_got_through->x, margin, window.x - margin),
                        std::clamp(m_got_through->y, margin, window.y - margin)};
    m_got_through.reset();

    constexpr int glow_radius = 140;
    auto const red = std::make_shared<Fading>(effect_pictures::glow(glow_radius, {255, 30, 20, 230}), 8);
    double const peak = m_flash_peak;
    m_effects.add(loss_layer, loss_glow_seconds, [red, place, peak](Sprite& sprite, double age) {
        show_picture(sprite, red->at(peak * (1 - age / loss_glow_seconds)),
                     static_cast<int>(place.x) - glow_radius, static_cast<int>(place.y) - glow_radius);
    });
    auto ring = effect_pictures::ring(marker_radius, 7, {255, 45, 35, 255});
    auto const cross = m_text.text(TextLayout::banner_size, "✕", {255, 45, 35});
    ring->draw_over(*cross, marker_radius - cross->width() / 2, marker_radius - cross->height() / 2);
    auto const marker = std::make_shared<Fading>(std::move(ring));
    m_effects.add(loss_layer, loss_marker_seconds, [marker, place](Sprite& sprite, double age) {
        // Three beats, then a fade in the last fifth of a second.
        double const beat = 0.75 + 0.25 * std::cos(age * 3 * 2 * std::numbers::pi);
        show_picture(sprite, marker->at(std::min(beat, (loss_marker_seconds - age) / 0.2)),
                     static_cast<int>(place.x) - marker_radius, static_cast<int>(place.y) - marker_radius);
    });
}

void Overlays::wave_listed(int level) {
    std::string const words = "VAGUE " + std::to_string(level);
    show_picture(*m_wave_corner, m_text.text(TextLayout::hud_size, words, {255, 255, 255}), 20, 16);

    // A dark band behind the title.
    auto const title = m_text.text(TextLayout::banner_size, words, {255, 230, 140});
    int const width = title->width() + 240;
    auto band = effect_pictures::panel(width, 96, {0, 0, 0, 120});
    band->draw_over(*title, (width - title->width()) / 2, (96 - title->height()) / 2);
    // It drops into place at once and fades out in a few steps: a wide picture is costly to
    // fade finely, and waves come often.
    auto const banner = std::make_shared<Fading>(std::move(band), 6);
    m_effects.add(banner_layer, banner_seconds, [banner, width](Sprite& sprite, double age) {
        int const drop = static_cast<int>(std::lround(20 * std::max(0.0, 1 - age / 0.15)));
        show_picture(sprite, banner->at((banner_seconds - age) / 0.35), (1280 - width) / 2,
                     banner_top - drop);
    });
}

void Overlays::purchase(bool done, Rect button) {
    constexpr int border = 6;
    auto const flash = std::make_shared<Fading>(
        effect_pictures::panel(button.w + 2 * border, button.h + 2 * border,
                               done ? Color{255, 255, 225, 210} : Color{255, 40, 40, 190}));
    double const peak = m_flash_peak;
    m_effects.add(banner_layer, purchase_seconds, [flash, done, button, peak](Sprite& sprite, double age) {
        double const left = 1 - age / purchase_seconds;
        // A refusal shakes its head.
        int const shake = done ? 0 : static_cast<int>(std::lround(7 * std::sin(age * 55) * left));
        show_picture(sprite, flash->at(peak * left), button.x - border + shake, button.y - border);
    });
}

} // namespace vorlix
