/*
 * Turns what happens in the game into named sounds and music on a sink. Events the rules tell are
 * played at once from the listener methods, while the frame hook runs update() to look for what no
 * listener method here reports: the M key, a waiting shopkeeper, an open shop. Both paths share
 * the time since the loss, which game_lost() starts, update() advances and game_started() cancels.
 */
#include "app/feedback/sound_cues.h"

#include "app/feedback/effects.h"
#include "app/records.h"
#include "engine/game.h"
#include "engine/systems/event.h"
#include "game/coins.h"
#include "game/powerup_menu.h"
#include "game/shopkeeper.h"
#include "game/vorlix.h"

namespace vorlix {

SoundCues::SoundCues(SoundSink& sink, Records const* records)
    : m_sink(sink), m_records(records), m_hook(std::make_unique<FrameHook>([this] { update(); })) {
    add_listener(*this);
}

SoundCues::~SoundCues() {
    remove_listener(*this);
}

void SoundCues::update() {
    for (auto const& event : game().event->frame_events) {
        if (event.type != EventType::KeyPress || event.key != SDLK_m)
            continue;
        bool const muted = m_sink.toggle_mute();
        if (on_mute_toggled)
            on_mute_toggled(muted);
    }

    bool const waiting = ZubrikBoss::waiting_for_click() != nullptr;
    if (waiting && !m_shopkeeper_waiting)
        m_sink.play("shopkeeper_arrives");
    // Stored on every frame, so that the sound comes only on the change from not waiting to
    // waiting.
    m_shopkeeper_waiting = waiting;

    bool const open = game().world->count_entities(typeid(PowerupMenu)) > 0;
    if (open != m_shop_open) {
        // Noted even when the closing stays silent, or the sound would follow once the next game
        // clears game_over.
        m_shop_open = open;
        // The shop that the game over takes away closes without a sound of its own.
        if (open)
            m_sink.play("shop_open");
        else if (!game_over)
            m_sink.play("shop_close");
    }

    // With frames of 0.25 s the count goes 0, 0.25, 0.5 (the record sounds), 0.75, 1.0 (the menu's
    // music returns and the count ends).
    if (m_since_loss) {
        // The loss's frame counts as its start, as for the pictures of the loss.
        if (m_loss_fresh)
            m_loss_fresh = false;
        else if ((*m_since_loss += game().delta_time) >= menu_music_after_loss) {
            m_since_loss.reset();
            m_sink.music("music_menu");
        }
        if (m_since_loss && m_record_due && *m_since_loss >= record_after_loss) {
            m_record_due = false;
            m_sink.play("record");
        }
    }
}

void SoundCues::start_screen() {
    m_sink.music("music_menu");
}

void SoundCues::game_started() {
    // Without this, a game started within a second of a loss would have its music replaced by the
    // menu's.
    m_since_loss.reset();
    m_record_due = false;
    m_sink.music("music_play");
}

void SoundCues::button_pressed() {
    m_sink.play("button");
}

void SoundCues::dragon_shot() {
    m_sink.play("shot");
}

void SoundCues::coin_hit(Entity const& coin, int /*reward*/) {
    bool const wizard = dynamic_cast<WizardCoinEntity const*>(&coin) != nullptr;
    m_sink.play(wizard ? "coin_hit_wizard" : "coin_hit_gold");
}

void SoundCues::wizard_trembles() {
    m_sink.play("wizard_tremble");
}

void SoundCues::wizard_shot() {
    m_sink.play("wizard_shot");
}

void SoundCues::shot_blocked(Entity const& /*fire*/) {
    m_sink.play("shot_blocked");
}

void SoundCues::game_lost(GameResult const& /*result*/) {
    m_sink.music("");
    m_sink.play("loss");
    // The records heard the loss first and placed the game already.
    m_record_due = m_records && m_records->last_game().index && m_records->last_game().kept;
    m_since_loss = 0.0;
    m_loss_fresh = true;
}

void SoundCues::wave_listed(int /*level*/) {
    m_sink.play("new_wave");
}

void SoundCues::purchase(bool done, Rect /*button*/) {
    m_sink.play(done ? "purchase" : "purchase_refused");
}

} // namespace vorlix
