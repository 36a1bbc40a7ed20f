#pragma once

// What the player reads over the screens: the controls and the best score on the start
// screen, the wave's banner and number, the shopkeeper's hint and the ring of his waiting
// time, the pause, the place of a loss and the result on the game-over screen, the flash
// of a purchase and the sound's notice. All of it lies in the UI group, above the shop.

#include "app/feedback/effect_pictures.h"
#include "app/feedback/effects.h"
#include "game/listener.h"

#include <memory>
#include <optional>

namespace vorlix {

class Records;
class TextLayout;

class Overlays final : public GameListener {
public:
    // Sprite layers, from the lowest.
    static constexpr int hud_layer = 10;
    static constexpr int banner_layer = 20;
    static constexpr int loss_layer = 30;
    static constexpr int notice_layer = 40;
    static constexpr int pause_layer = 50;

    // Needs the game's systems; the start and game-over screens show the `records` when
    // given. Listens to the rules until destroyed.
    Overlays(TextLayout const& text, Records const* records);
    ~Overlays() override;
    Overlays(Overlays const&) = delete;
    Overlays& operator=(Overlays const&) = delete;

    // "SON COUPÉ" or "SON ACTIVÉ" for a moment.
    void show_sound_notice(bool muted);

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
    void show_best_score();
    void show_result(GameResult const& result);
    void mark_loss();
    // A lasting sprite in the UI group, shown by giving it a picture.
    RefPtr<Sprite> overlay(int layer);

    TextLayout const& m_text;
    Records const* m_records;
    Effects m_effects;

    // Kept for the run, made at construction, so that memory stays flat from the first
    // game over on.
    RefPtr<Surface> m_pause_picture;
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

    int m_ring_step = -1;
    // Where the last coin or shot got through, for the loss it causes.
    std::optional<Vector2> m_got_through;
    std::unique_ptr<FrameHook> m_hook;
};

} // namespace vorlix
