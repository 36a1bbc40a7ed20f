#pragma once

// What the player sees and hears when something happens: a burst and a "+1" where a coin
// dies, a flash on the fire when it blocks a shot, the place of a loss marked over the
// game-over screen, the wave's banner, the pause, the shopkeeper's hint and the start
// screen's controls, and a sound for each event. The game tells it what happens through the
// one-line feedback:: calls; the pause, the shopkeeper's wait and the shop it watches.
//
// It stays outside the game's rules: no entity, no log line, no draw from the game's
// generator (its sparks draw from a generator of its own, seeded from the run's seed, so a
// replay shows the same), and nothing the rules read. Its pictures are plain sprites, in
// the world group above every entity or in the UI group above the shop.

#include "app/feedback/effect_pictures.h"
#include "engine/core/random.h"
#include "engine/core/rect.h"
#include "engine/systems/rendering.h"
#include "engine/systems/ticking.h"
#include "game/listener.h"

#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace vorlix {

class Records;
class Font;
class ZubrikBoss;

// Where sounds go: the audio module in the program, a recorder in tests, nothing for a
// headless replay.
class SoundSink {
public:
    virtual ~SoundSink() = default;
    // A sound effect by name ("shot", "coin_hit_gold", ...).
    virtual void play(std::string_view name) = 0;
    // A music loop by name, in place of the one playing; an empty name stops the music.
    virtual void music(std::string_view name) = 0;
    // Mutes or unmutes every sound; true when muted now.
    virtual bool toggle_mute() = 0;
};

class Feedback final : public GameListener {
public:
    // Sprite layers: effects in the world lie above every entity; overlays above the shop.
    static constexpr int world_layer = 1000;
    static constexpr int hud_layer = 10;
    static constexpr int banner_layer = 20;
    static constexpr int loss_layer = 30;
    static constexpr int notice_layer = 40;
    static constexpr int pause_layer = 50;

    // Needs the game's systems (after game().initialize_game()); sounds go to `sound` when
    // given, and the start and game-over screens show the `records` when given. Listens to
    // the rules until destroyed.
    explicit Feedback(SoundSink* sound = nullptr, Records const* records = nullptr);
    ~Feedback() override;
    Feedback(Feedback const&) = delete;
    Feedback& operator=(Feedback const&) = delete;

    void start_screen() override;
    void game_started() override;
    void button_pressed() override;
    void dragon_shot() override;
    void coin_hit(Entity const& coin, int reward) override;
    void wizard_trembles() override;
    void wizard_shot() override;
    void shot_blocked(Entity const& fire) override;
    void got_through(Entity const& coin_or_shot) override;
    void game_lost(GameResult const& result) override;
    void wave_listed(int level) override;
    void purchase(bool done, Rect button) override;

    // The random generator of the effects, seeded from the run's seed.
    SystemRandom& random() { return m_random; }

private:
    // A picture that plays once and goes: `animate` sets the sprite's image and place for
    // its age in seconds; `on_end` runs when it goes.
    struct Effect {
        RefPtr<Sprite> sprite;
        double age = 0;
        double duration = 0;
        std::function<void(Sprite&, double age)> animate;
        std::function<void()> on_end;
        // Made in this frame: shown at age 0 before it starts to age.
        bool fresh = true;
    };

    void update();
    void play(std::string_view name);
    void music(std::string_view name);
    void add_effect(RenderingGroup group, int layer, double duration,
                    std::function<void(Sprite&, double)> animate, std::function<void()> on_end = {});
    void clear_effects();
    void watch_pause();
    void watch_shopkeeper();
    void watch_shop();
    void watch_mute_key();
    void show_best_score();
    void show_result(GameResult const& result);

    // A persistent overlay sprite in the UI group, shown by giving it an image.
    RefPtr<Sprite> overlay(int layer);
    static void show(Sprite& sprite, RefPtr<Surface> const& image, int x, int y);
    static void hide(Sprite& sprite);

    // Text pictures in the fonts made at construction; empty when font rendering was not
    // running then (some headless tests).
    RefPtr<Surface> text(int requested_size, std::string_view words, Color color);

    SoundSink* m_sound;
    Records const* m_records;
    SystemRandom m_random;
    RefPtr<TickEntry> m_tick;
    std::vector<Effect> m_effects;
    // Kept for the run, made at construction.
    std::map<int, RefPtr<Font>> m_fonts;
    RefPtr<Surface> m_pause_picture;
    std::optional<effect_pictures::Fading> m_hint_picture;
    std::optional<effect_pictures::Canvas> m_ring_canvas;
    RefPtr<Surface> m_ring_track_picture;

    RefPtr<Sprite> m_controls;
    RefPtr<Sprite> m_wave_corner;
    RefPtr<Sprite> m_hint;
    RefPtr<Sprite> m_ring_track;
    RefPtr<Sprite> m_ring;
    RefPtr<Sprite> m_pause;
    RefPtr<Sprite> m_best_score;
    RefPtr<Sprite> m_result;

    bool m_shopkeeper_waiting = false;
    int m_ring_step = -1;
    bool m_shop_open = false;
    // Where the last coin or shot got through, for the loss it causes.
    std::optional<Vector2> m_got_through;
};

} // namespace vorlix
