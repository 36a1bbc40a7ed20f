#pragma once

// What the player reads over the screens: the controls and the best score on the start
// screen, the wave's banner and number, the shopkeeper's hint and the ring of his waiting
// time, the pause, the last moment of play fading under the place of a loss and the result
// on the game-over screen, the flash of a purchase, the look of the shop's buttons under
// the pointer, the sound's notice and the notice of best scores set aside. All of it lies in
// the UI group, above the shop.

#include "app/feedback/effect_pictures.h"
#include "app/feedback/effects.h"
#include "game/controls.h"
#include "game/listener.h"

#include <SDL_gamecontroller.h>

#include <memory>
#include <optional>

namespace vorlix {

class Records;
class TextLayout;

class Overlays final : public GameListener {
public:
    // Sprite layers, from the lowest.
    static constexpr int last_frame_layer = 5;
    static constexpr int hud_layer = 10;
    static constexpr int banner_layer = 20;
    static constexpr int loss_layer = 30;
    static constexpr int notice_layer = 40;
    static constexpr int pause_layer = 50;
    // Above the shell's screens (Menus::screen_layer), which M answers too.
    static constexpr int sound_notice_layer = 70;

    // Needs the game's systems; the start and game-over screens show the `records` when
    // given. Listens to the rules until destroyed.
    Overlays(TextLayout const& text, Records const* records);
    ~Overlays() override;
    Overlays(Overlays const&) = delete;
    Overlays& operator=(Overlays const&) = delete;

    // How long the last frame of play takes to fade out over the game-over screen.
    static constexpr double last_frame_seconds = 0.5;
    // The pause on the start and game-over screens: a band along the top, leaving the
    // buttons and the result clear.
    static constexpr int menu_pause_height = 112;
    // The best score on the start screen, between the title and JOUER (from y 300).
    static constexpr int best_score_top = 258;

    // "SON COUPÉ" or "SON ACTIVÉ" for a moment.
    void show_sound_notice(bool muted);
    // The controls the card under JOUER names, and the pad whose buttons it names.
    void set_controls(Bindings const& bindings, std::optional<SDL_GameControllerType> pad);
    // Off, the loss's glow and a purchase's flash peak at full opacity; on, at
    // WorldEffects::soft_flash_peak.
    void set_soften_flashes(bool on);

    void start_screen() override;
    void game_started() override;
    void got_through(Entity const& coin_or_shot) override;
    void game_lost(GameResult const& result) override;
    void wave_listed(int level) override;
    void purchase(bool done, Rect button) override;

private:
    void update();
    void watch_shopkeeper();
    void watch_pause();
    void watch_shop();
    void show_last_frame();
    void show_set_aside_notice();
    void show_best_score();
    void show_controls();
    void make_control_pictures();
    void watch_touch();
    void show_result(GameResult const& result);
    void mark_loss();

    TextLayout const& m_text;
    Records const* m_records;
    Effects m_effects;

    // Kept for the run, made at construction, so that memory stays flat from the first
    // game over on.
    RefPtr<Surface> m_pause_picture;
    RefPtr<Surface> m_menu_pause_picture;
    RefPtr<Surface> m_buy_hover_picture;
    RefPtr<Surface> m_buy_pressed_picture;
    RefPtr<Surface> m_close_hover_picture;
    RefPtr<Surface> m_close_pressed_picture;
    // The window as the player last saw it before a loss, and the pictures it fades through.
    RefPtr<Surface> m_last_frame_picture;
    std::optional<effect_pictures::Canvas> m_last_frame_canvas;
    int m_last_frame_step = -1;
    std::optional<effect_pictures::Fading> m_hint_picture;
    std::optional<effect_pictures::Canvas> m_ring_canvas;
    RefPtr<Surface> m_ring_track_picture;

    RefPtr<Sprite> m_controls;
    RefPtr<Sprite> m_wave_corner;
    RefPtr<Sprite> m_ring_track;
    RefPtr<Sprite> m_ring;
    RefPtr<Sprite> m_hint;
    RefPtr<Sprite> m_pause;
    RefPtr<Sprite> m_best_score;
    RefPtr<Sprite> m_result;
    RefPtr<Sprite> m_buy_look;
    RefPtr<Sprite> m_set_aside_notice;
    // Where a finger steers, shown with the controls on a touch screen.
    RefPtr<Sprite> m_touch_strip;

    Bindings m_bindings = default_bindings();
    std::optional<SDL_GameControllerType> m_pad;
    // The player plays with fingers: the words name touches, in larger letters for a phone.
    bool m_touch = false;
    double m_flash_peak = 1.0;
    int m_ring_step = -1;
    // Where the last coin or shot got through, for the loss it causes.
    std::optional<Vector2> m_got_through;
    // Told once a run, on the first start screen after it happened.
    bool m_set_aside_told = false;
    std::unique_ptr<FrameHook> m_hook;
};

} // namespace vorlix
