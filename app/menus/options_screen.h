#pragma once

// The OPTIONS screen: the sound's two volumes and its mute, fullscreen, soft flashes, the
// stick's dead zone, the controls of each action, the defaults and the way back. Every
// change holds at once and is kept (through the session's one path for settings).
//
// OptionsPanel is what the screen holds and does, apart from how it is drawn, so that a key
// on a row and a click on it meet the same code.

#include "app/menus/menus.h"
#include "app/settings.h"
#include "engine/platform/input_event.h"

#include <SDL_gamecontroller.h>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vorlix {

class OptionsPanel {
public:
    // In focus order, top to bottom.
    enum class Row : std::uint8_t {
        MusicVolume,
        EffectsVolume,
        Muted,
        Fullscreen,
        SoftenFlashes,
        DeadZone,
        BindUp,
        BindDown,
        BindShoot,
        BindPause,
        Defaults,
        Back,
    };
    static constexpr std::array all_rows = {Row::MusicVolume, Row::EffectsVolume, Row::Muted,
                                            Row::Fullscreen,  Row::SoftenFlashes, Row::DeadZone,
                                            Row::BindUp,      Row::BindDown,      Row::BindShoot,
                                            Row::BindPause,   Row::Defaults,      Row::Back};
    // A volume moves by this much a step, the dead zone by that much.
    static constexpr int volume_step = 10;
    static constexpr int dead_zone_step = 5;

    // What the panel changes: the settings as they hold, the one way to change them, the
    // window's controls coming as they are while a control is awaited, and the way back.
    struct Target {
        std::function<Settings()> settings;
        std::function<void(Settings const&)> change;
        std::function<void(bool on)> capture;
        std::function<void()> back;
    };
    explicit OptionsPanel(Target target);
    ~OptionsPanel();

    // Left and Right (-1, +1): a slider moves a step, a choice turns over.
    void adjust(Row row, int step);
    // Enter or a click: a choice turns over, a control row waits for the control to bind,
    // PAR DÉFAUT asks first (answer()), RETOUR goes back; a slider's − and + are adjust().
    void press(Row row);
    // The answer to PAR DÉFAUT's question: yes puts everything back.
    void answer(bool yes);
    // While a control is awaited: a key press (through InputMap::capturing(), so a pad's
    // button comes as pad_button_key) binds it; Escape or the pad's B gives up. While
    // PAR DÉFAUT asks, Escape or the pad's B answers no. True when the event was the panel's.
    bool take_event(Event const& event);
    // Stops waiting, as when the screen closes.
    void stop_capture();

    std::optional<Action> capturing() const { return m_capturing; }
    // PAR DÉFAUT waits for its answer.
    bool confirming() const { return m_confirming; }
    // What the last binding did, shown on its row: "ÉCHANGÉE AVEC DESCENDRE", "REFUSÉE".
    struct Notice {
        Row row;
        std::string words;
    };
    std::optional<Notice> const& notice() const { return m_notice; }

    static std::string_view label(Row row);
    static bool is_slider(Row row) {
        return row == Row::MusicVolume || row == Row::EffectsVolume || row == Row::DeadZone;
    }
    static std::optional<Action> action_of(Row row);
    // The name of an action on the screen: MONTER, DESCENDRE, TIRER, PAUSE.
    static std::string_view action_label(Action action);
    // What the row shows now: "70", "OUI", "25 %", "HAUT, W / ↑"; a pad's buttons as `pad`
    // names them.
    std::string value(Row row, std::optional<SDL_GameControllerType> pad) const;

private:
    void bound(Row row, Bindings::Outcome outcome);

    Target m_target;
    std::optional<Action> m_capturing;
    bool m_confirming = false;
    std::optional<Notice> m_notice;
};

// The panel on a screen of its own over whatever shows (it covers all of it), reached from
// the start and game-over screens and the pause. Each row is one item, its control at the
// right of its label: a slider's − and + (Left and Right, or a click on either), a choice's
// or a binding's button; PAR DÉFAUT and RETOUR under them. PAR DÉFAUT's question stands over
// the rows with its OUI and NON, the screen's only items until answered.
class OptionsScreen final : public ShellScreen {
public:
    // `pad` tells the kind of pad used last, to name its buttons.
    OptionsScreen(Menus& menus, OptionsPanel::Target target,
                  std::function<std::optional<SDL_GameControllerType>()> pad);
    ~OptionsScreen() override;

    std::vector<MenuItem> items() override;
    void back() override;
    bool take_event(Event const& event) override;
    void update() override;
    void hidden() override;

    OptionsPanel const& panel() const { return m_panel; }

    // Where each row lies, for the items and the tests.
    static constexpr int first_row_y = 112;
    static constexpr int row_height = 40;
    static Rect row_area(OptionsPanel::Row row);
    // PAR DÉFAUT's answers.
    static constexpr Rect yes_area{410, 400, 200, 56};
    static constexpr Rect no_area{670, 400, 200, 56};

private:
    void answer(bool yes);

    // The picture of the whole screen, made anew when what it shows changed.
    RefPtr<Surface> picture(std::vector<MenuItem> const& items, std::optional<std::size_t> lit) const;
    std::string state(std::optional<std::size_t> lit) const;

    Menus& m_menus;
    OptionsPanel m_panel;
    std::function<std::optional<SDL_GameControllerType>()> m_pad;
    RefPtr<Sprite> m_sprite;
    std::string m_shown;
};

} // namespace vorlix
