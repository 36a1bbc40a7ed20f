#pragma once

// What the player hears: a sound for each event the rules tell, the shopkeeper's arrival
// and the shop's opening and closing as they are seen, the music of each screen, and M,
// which mutes and unmutes.

#include "game/listener.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace vorlix {

class FrameHook;
class Records;

// Where sounds go: the audio module in the program, a recorder in tests.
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

class SoundCues final : public GameListener {
public:
    // The menu's music comes back this long after a loss.
    static constexpr double menu_music_after_loss = 1.0;
    // A game that enters the best scores sounds so this long after its loss's own sound.
    static constexpr double record_after_loss = 0.5;

    // Needs the game's systems; listens to the rules until destroyed. With `records`, a
    // game lost into the best scores has its own sound.
    explicit SoundCues(SoundSink& sink, Records const* records = nullptr);
    ~SoundCues() override;
    SoundCues(SoundCues const&) = delete;
    SoundCues& operator=(SoundCues const&) = delete;

    // Told after M mutes or unmutes.
    std::function<void(bool muted)> on_mute_toggled;

    void start_screen() override;
    void game_started() override;
    void button_pressed() override;
    void dragon_shot() override;
    void coin_hit(Entity const& coin, int reward) override;
    void wizard_trembles() override;
    void wizard_shot() override;
    void shot_blocked(Entity const& fire) override;
    void game_lost(GameResult const& result) override;
    void wave_listed(int level) override;
    void purchase(bool done, Rect button) override;

private:
    void update();

    SoundSink& m_sink;
    Records const* m_records;
    // The lost game entered the best scores, and its sound is yet to come.
    bool m_record_due = false;
    std::unique_ptr<FrameHook> m_hook;
    bool m_shopkeeper_waiting = false;
    bool m_shop_open = false;
    // Seconds since the loss, until the menu's music comes back.
    std::optional<double> m_since_loss;
    bool m_loss_fresh = false;
};

} // namespace vorlix
