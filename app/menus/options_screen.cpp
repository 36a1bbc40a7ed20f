/*
 * Runs the options menu in two layers: a panel that changes the settings through its target, and a
 * screen that draws the panel and hands it presses, steps and events. A change takes a copy of the
 * settings, alters it and gives it back whole, so the panel keeps none of its own. Waiting for a
 * control and waiting for the reset's answer never hold together, since press() and adjust() clear
 * both first. The screen sums up what it shows as a text and draws again when that text differs.
 * Focus and lighting rest on the items keeping the order of the rows.
 */
#include "app/menus/options_screen.h"

#include "app/control_names.h"
#include "app/feedback/effect_pictures.h"
#include "app/feedback/effects.h"
#include "engine/game.h"
#include "engine/systems/rendering.h"

#include <algorithm>
#include <utility>

namespace vorlix {

namespace {

using Row = OptionsPanel::Row;

// A slider's value moves a step at a time and lands on the steps: from 75, up is 80.
int stepped(int value, int step, int size, int low, int high) {
    // The step at or under the value, counted from low. The remainder is taken twice so that it
    // stays positive for a value under low: -3 with low 0 and size 10 gives -10, and up from there
    // is 0.
    int const below = value - ((value - low) % size + size) % size;
    int moved = 0;
    // Down from between two steps goes to the one just under, down from a step goes a whole size:
    // 75 gives 70, 70 gives 60. A step of 0 counts as down.
    if (step > 0)
        moved = below + size;
    else
        moved = below == value ? value - size : below;
    // The ends hold even when they are not on a step, and a step past one stays at it.
    return std::clamp(moved, low, high);
}

std::string yes_no(bool value) {
    return value ? "OUI" : "NON";
}

} // namespace

OptionsPanel::OptionsPanel(Target target) : m_target(std::move(target)) {}

// The target's capture function may be called from here, so what it reaches must still live when
// the panel goes.
OptionsPanel::~OptionsPanel() {
    stop_capture();
}

std::string_view OptionsPanel::label(Row row) {
    switch (row) {
    case Row::MusicVolume:
        return "VOLUME DE LA MUSIQUE";
    case Row::EffectsVolume:
        return "VOLUME DES EFFETS";
    case Row::Muted:
        return "SON COUPÉ";
    case Row::Fullscreen:
        return "PLEIN ÉCRAN";
    case Row::SoftenFlashes:
        return "ATTÉNUER LES FLASHS";
    case Row::DeadZone:
        return "ZONE MORTE DU STICK";
    case Row::BindUp:
        return "MONTER";
    case Row::BindDown:
        return "DESCENDRE";
    case Row::BindShoot:
        return "TIRER";
    case Row::BindPause:
        return "PAUSE";
    case Row::Defaults:
        return "PAR DÉFAUT";
    case Row::Back:
        return "RETOUR";
    }
    // Reached only by a value outside the enum; with no default above, a compiler can warn about a
    // row left without a label.
    return "";
}

// Empty for a row that binds nothing. press() and value() call it for the four binding rows alone,
// and value() counts on an answer there.
std::optional<Action> OptionsPanel::action_of(Row row) {
    switch (row) {
    case Row::BindUp:
        return Action::Up;
    case Row::BindDown:
        return Action::Down;
    case Row::BindShoot:
        return Action::Shoot;
    case Row::BindPause:
        return Action::Pause;
    default:
        return std::nullopt;
    }
}

std::string_view OptionsPanel::action_label(Action action) {
    switch (action) {
    case Action::Up:
        return "MONTER";
    case Action::Down:
        return "DESCENDRE";
    case Action::Shoot:
        return "TIRER";
    case Action::Pause:
        return "PAUSE";
    }
    return "";
}

// A step ends a wait for a control and drops an open question, even on a row that has nothing to
// adjust.
void OptionsPanel::adjust(Row row, int step) {
    stop_capture();
    m_confirming = false;
    // A copy: nothing changes until it is handed to change() at the end.
    Settings settings = m_target.settings();
    switch (row) {
    case Row::MusicVolume:
        settings.music_volume = stepped(settings.music_volume, step, volume_step, 0, Settings::max_volume);
        break;
    case Row::EffectsVolume:
        settings.effects_volume =
            stepped(settings.effects_volume, step, volume_step, 0, Settings::max_volume);
        break;
    case Row::DeadZone:
        settings.dead_zone = stepped(settings.dead_zone, step, dead_zone_step, Settings::min_dead_zone,
                                     Settings::max_dead_zone);
        break;
    case Row::Muted:
    case Row::Fullscreen:
    case Row::SoftenFlashes:
        // A choice of two turns over either way.
        return press(row);
    // Binding rows and the two buttons have no value to move, so the settings are not written
    // again.
    default:
        return;
    }
    m_target.change(settings);
}

// The rows that flip a setting fall through to change() at the end; the others return before it,
// as they have altered nothing yet.
void OptionsPanel::press(Row row) {
    stop_capture();
    m_confirming = false;
    Settings settings = m_target.settings();
    switch (row) {
    case Row::Muted:
        settings.muted = !settings.muted;
        break;
    case Row::Fullscreen:
        settings.fullscreen = !settings.fullscreen;
        break;
    case Row::SoftenFlashes:
        settings.soften_flashes = !settings.soften_flashes;
        break;
    case Row::BindUp:
    case Row::BindDown:
    case Row::BindShoot:
    case Row::BindPause:
        // The old notice goes before the wait begins. If another row was waiting, stop_capture()
        // above has already told the target false, so its calls come in pairs: true, false, then
        // true for this row.
        m_notice.reset();
        m_capturing = action_of(row);
        if (m_target.capture)
            m_target.capture(true);
        return;
    case Row::Defaults:
        // Everything goes at once: the player says so first.
        m_notice.reset();
        m_confirming = true;
        return;
    case Row::Back:
        if (m_target.back)
            m_target.back();
        return;
    default:
        return;
    }
    m_target.change(settings);
}

// Does nothing when no question is open, so a screen that closes can call answer(false) without
// asking first. The flag is cleared before the settings change, so one question is answered once.
void OptionsPanel::answer(bool yes) {
    if (!std::exchange(m_confirming, false) || !yes)
        return;
    // Everything this screen sets, but the window's mode, which is the window's.
    Settings const settings = m_target.settings();
    // Starts from default settings and carries over the two fields to keep. A new setting is
    // therefore reset too, unless it is copied here like these.
    Settings defaults;
    defaults.fullscreen = settings.fullscreen;
    defaults.window = settings.window;
    m_target.change(defaults);
}

// Handles the question first, then a wait for a control. With neither open, or for an event that
// is not a key press, it returns false and the caller may use the event.
bool OptionsPanel::take_event(Event const& event) {
    if (m_confirming) {
        // Other keys are left to the caller, so the choice between OUI and NON can still be moved
        // and pressed.
        if (event.type != EventType::KeyPress || (event.key != SDLK_ESCAPE && event.key != back_key))
            return false;
        answer(false);
        return true;
    }
    if (!m_capturing || event.type != EventType::KeyPress)
        return false;
    // Copied out, as stop_capture() empties m_capturing before the outcome is shown.
    Action const action = *m_capturing;
    // Finds the row by counting from BindUp, which is row 6. The actions must count from 0 in the
    // order of the binding rows: an action of value 2 gives row 8, BindShoot. Changing either
    // order alone puts the notice on the wrong row.
    Row const row = all_rows[static_cast<std::size_t>(Row::BindUp) + static_cast<std::size_t>(action)];
    // A pad's button arrives as a key press too; this holds the button when the key stands for
    // one.
    auto const button = pad_button_of_key(event.key);
    // Escape and the pad's B give up; Escape on pause is bound already.
    if ((event.key == SDLK_ESCAPE && action != Action::Pause) || event.key == back_key ||
        button == SDL_CONTROLLER_BUTTON_B) {
        stop_capture();
        return true;
    }
    Settings settings = m_target.settings();
    Bindings::Outcome outcome;
    if (button)
        outcome = settings.bindings.bind(action, *button);
    else if (event.key == SDLK_ESCAPE || SettingsFile::can_keep(event.key))
        outcome = settings.bindings.bind(action, event.key);
    else
        outcome = {Bindings::Outcome::Kind::Refused};
    // The wait ends before the settings change, whatever the outcome, so a refused key needs a new
    // press on the row to try again.
    stop_capture();
    if (outcome.kind != Bindings::Outcome::Kind::Refused)
        m_target.change(settings);
    // Last, so that the notice tells of a binding already in place.
    bound(row, outcome);
    return true;
}

// Turns the outcome into the row's notice. A plain binding clears the notice, as the row's new
// value says enough.
void OptionsPanel::bound(Row row, Bindings::Outcome outcome) {
    switch (outcome.kind) {
    case Bindings::Outcome::Kind::Bound:
        m_notice.reset();
        break;
    case Bindings::Outcome::Kind::Swapped:
        // A swap must name the other action: outcome.other is read here without a check.
        m_notice = Notice{row, "ÉCHANGÉE AVEC " + std::string(action_label(*outcome.other))};
        break;
    case Bindings::Outcome::Kind::Refused:
        m_notice = Notice{row, "REFUSÉE"};
        break;
    }
}

// Tells the target once for each wait, and does nothing when none is on. The wait is cleared
// before the call, so a call back into the panel from there finds it over.
void OptionsPanel::stop_capture() {
    if (!m_capturing)
        return;
    m_capturing.reset();
    if (m_target.capture)
        m_target.capture(false);
}

// Reads the settings anew at each call, so a change made elsewhere shows as well. The screen also
// compares these texts to know when to draw again, so what a row shows must be in its text.
std::string OptionsPanel::value(Row row, std::optional<SDL_GameControllerType> pad) const {
    Settings const settings = m_target.settings();
    switch (row) {
    case Row::MusicVolume:
        return std::to_string(settings.music_volume);
    case Row::EffectsVolume:
        return std::to_string(settings.effects_volume);
    case Row::Muted:
        return yes_no(settings.muted);
    case Row::Fullscreen:
        return yes_no(settings.fullscreen);
    case Row::SoftenFlashes:
        return yes_no(settings.soften_flashes);
    case Row::DeadZone:
        return std::to_string(settings.dead_zone) + " %";
    case Row::BindUp:
    case Row::BindDown:
    case Row::BindShoot:
    case Row::BindPause: {
        // Never empty here: these four cases are the ones action_of() answers.
        Action const action = *action_of(row);
        // An empty m_capturing equals no action, so only the waiting row shows the prompt.
        if (m_capturing == action)
            return "TOUCHE OU BOUTON ?";
        auto const& controls = settings.bindings[action];
        // A dash holds the place of an empty side, so keys stay left of the slash and buttons
        // right of it.
        std::string const keys = controls.keys.empty() ? "—" : keys_label(controls.keys, ", ");
        std::string const buttons =
            controls.buttons.empty() ? "—" : buttons_label(controls.buttons, pad, ", ");
        return keys + "  /  " + buttons;
    }
    case Row::Defaults:
    case Row::Back:
        return std::string(label(row));
    }
    return "";
}

namespace {

constexpr int label_x = 150;
constexpr int control_x = 520;
constexpr int control_height = 36;
constexpr int slider_button = 48;
// The room for the number between − and +: a slider is 48 + 112 + 48 = 208 wide.
constexpr int slider_value = 112;
constexpr int choice_width = 420;
// Right of the widest control, at 520 + 420 + 16 = 956, so a notice never covers a button.
constexpr int notice_x = control_x + choice_width + 16;
// The last binding row, row 9, lies at 112 + 9 * 40 = 472 and ends at 508, which leaves 40 above
// these two buttons.
constexpr int buttons_y = 548;
constexpr int button_width = 300;
constexpr int button_height = 56;
constexpr int button_gap = 40;
constexpr Color text_color{255, 255, 255};
constexpr Color notice_color{255, 214, 90};

Rect minus_area(Row row) {
    Rect const line = OptionsScreen::row_area(row);
    return {control_x, line.y, slider_button, control_height};
}

// Starts at 520 + 48 + 112 = 680 and ends at 728, where the slider's row_area() ends too.
Rect plus_area(Row row) {
    Rect const line = OptionsScreen::row_area(row);
    return {control_x + slider_button + slider_value, line.y, slider_button, control_height};
}

} // namespace

// A row's place comes from its number in the enum, for the drawing as for the clicks, so both stay
// in line. DeadZone, row 5, lies at 112 + 5 * 40 = 312. The two last rows leave this grid and
// stand side by side, centred as a pair.
Rect OptionsScreen::row_area(Row row) {
    auto const index = static_cast<int>(row);
    if (row == Row::Defaults || row == Row::Back) {
        int const left = (Game::window_width - 2 * button_width - button_gap) / 2;
        return {left + (row == Row::Back ? button_width + button_gap : 0), buttons_y, button_width,
                button_height};
    }
    if (OptionsPanel::is_slider(row))
        return {control_x, first_row_y + index * row_height, 2 * slider_button + slider_value,
                control_height};
    return {control_x, first_row_y + index * row_height, choice_width, control_height};
}

// The target's own back is replaced, so RETOUR closes this screen whatever the caller put there.
// That function holds this, so the screen must stay where it was made.
OptionsScreen::OptionsScreen(Menus& menus, OptionsPanel::Target target,
                             std::function<std::optional<SDL_GameControllerType>()> pad)
    : m_menus(menus), m_panel([&] {
          target.back = [this] { back(); };
          return std::move(target);
      }()),
      m_pad(std::move(pad)) {
    m_sprite = ui_sprite(Menus::screen_layer);
}

// The panel goes after this body and ends a wait for a control that is still on.
OptionsScreen::~OptionsScreen() {
    m_sprite->leave_all_groups();
}

// Outside the question, an item's index is its row's number: focus_on(), state() and picture()
// count on it, so no row may be skipped. During the question there are just two items, OUI at 0
// and NON at 1.
std::vector<MenuItem> OptionsScreen::items() {
    if (m_panel.confirming())
        return {{yes_area, [this] { answer(true); }}, {no_area, [this] { answer(false); }}};
    std::vector<MenuItem> items;
    for (Row const row : OptionsPanel::all_rows) {
        auto const adjust = [this, row](int step) { m_panel.adjust(row, step); };
        if (OptionsPanel::is_slider(row)) {
            // A slider has no press of its own: its two side areas carry the steps -1 and +1.
            items.push_back({row_area(row), {}, adjust, {{minus_area(row), -1}, {plus_area(row), 1}}});
            continue;
        }
        bool const choice = row == Row::Muted || row == Row::Fullscreen || row == Row::SoftenFlashes;
        // Looks at confirming() after the press, because pressing PAR DÉFAUT replaces the list of
        // items and the old index would point past its end.
        auto press = [this, row] {
            m_panel.press(row);
            // The question's NON first: a second Enter changes nothing.
            if (m_panel.confirming())
                m_menus.focus_on(1);
        };
        items.push_back(
            {row_area(row), press, choice ? std::function<void(int)>(adjust) : std::function<void(int)>()});
    }
    return items;
}

// The rows are the items again after the answer, so the focus returns to PAR DÉFAUT, item 10,
// instead of staying at 0 or 1.
void OptionsScreen::answer(bool yes) {
    m_panel.answer(yes);
    m_menus.focus_on(static_cast<std::size_t>(Row::Defaults));
}

// Both modes end before the screen closes, so it does not leave the target capturing.
void OptionsScreen::back() {
    m_panel.stop_capture();
    m_panel.answer(false);
    m_menus.close(*this);
}

bool OptionsScreen::take_event(Event const& event) {
    // The panel may answer its own question on Escape, without passing through answer() here.
    // Comparing before and after catches that, and puts the focus back on PAR DÉFAUT.
    bool const asked = m_panel.confirming();
    bool const taken = m_panel.take_event(event);
    if (asked && !m_panel.confirming())
        m_menus.focus_on(static_cast<std::size_t>(Row::Defaults));
    return taken;
}

// A text of what picture() draws from: the lit item, keys or pad, the question, each row's value
// and the notice. With NON lit from the keyboard it starts "1k?|". Something new in the picture
// that can change must be added here, or the old picture stays.
std::string OptionsScreen::state(std::optional<std::size_t> lit) const {
    auto const pad = m_pad ? m_pad() : std::nullopt;
    // 99 means no lit item; the rows stop at 11, so it can't be taken for one.
    std::string text = std::to_string(lit.value_or(99)) + (m_menus.pad_used() ? "p" : "k") +
                       (m_panel.confirming() ? "?" : "");
    for (Row const row : OptionsPanel::all_rows)
        text += "|" + m_panel.value(row, pad);
    if (auto const& notice = m_panel.notice())
        text += "|" + notice->words + std::to_string(static_cast<int>(notice->row));
    return text;
}

void OptionsScreen::update() {
    auto const lit = m_menus.lit_item();
    std::string const now = state(lit);
    if (now == m_shown)
        return;
    m_shown = now;
    show_picture(*m_sprite, picture(items(), lit), 0, 0);
}

// Closing by another way than back() must end both modes as well. The cleared text matches no
// state, since a state is never empty, so the next update() draws again.
void OptionsScreen::hidden() {
    m_panel.stop_capture();
    m_panel.answer(false);
    hide_picture(*m_sprite);
    m_shown.clear();
}

// Draws from back to front: the rows, then the question over them, then the hints at the bottom,
// which stay bright while the rows are dimmed.
RefPtr<Surface> OptionsScreen::picture(std::vector<MenuItem> const& items,
                                       std::optional<std::size_t> lit) const {
    auto const& text = m_menus.text();
    auto const pad = m_pad ? m_pad() : std::nullopt;
    // Opaque: nothing of the screens under it shows through.
    auto screen = effect_pictures::panel(Game::window_width, Game::window_height, {8, 10, 24, 255});
    auto const title = text.text(TextLayout::banner_size, "OPTIONS", {255, 230, 140});
    screen->draw_over(*title, (Game::window_width - title->width()) / 2, 24);

    bool const asking = m_panel.confirming();
    auto const button = [&](Rect area, std::string_view words, bool is_lit) {
        auto const face = m_menus.button_picture(words, area.w, area.h, is_lit);
        screen->draw_over(*face, area.x, area.y);
    };
    for (Row const row : OptionsPanel::all_rows) {
        Rect const area = row_area(row);
        std::string const value = m_panel.value(row, pad);
        // A row is one item: a slider's − and + light together.
        bool const is_lit = !asking && lit == static_cast<std::size_t>(row);
        // The two bottom buttons carry their label as their value, so they get none at the left.
        if (row != Row::Defaults && row != Row::Back) {
            auto const words = text.text(TextLayout::hud_size, OptionsPanel::label(row), text_color);
            screen->draw_over(*words, label_x, area.y + (control_height - words->height()) / 2);
        }
        if (OptionsPanel::is_slider(row)) {
            button(minus_area(row), "−", is_lit);
            button(plus_area(row), "+", is_lit);
            auto const words = text.text(TextLayout::hint_size, value, text_color);
            screen->draw_over(*words, control_x + slider_button + (slider_value - words->width()) / 2,
                              area.y + (control_height - words->height()) / 2);
        } else {
            button(area, value, is_lit);
        }
        if (auto const& notice = m_panel.notice(); notice && notice->row == row) {
            auto const words = text.text(TextLayout::hud_size, notice->words, notice_color);
            screen->draw_over(*words, notice_x, area.y + (control_height - words->height()) / 2);
        }
    }
    (void)items;
    if (asking) {
        // The rows dimmed under the question.
        screen->draw_over(*effect_pictures::panel(Game::window_width, Game::window_height, {0, 0, 0, 150}), 0,
                          0);
        // Grows out from the two answers by 90 on each side. The lighter fill below leaves a
        // border 3 wide around the darker one.
        Rect const box{yes_area.x - 90, 230, no_area.right() - yes_area.x + 180, 260};
        screen->fill_rect(box, {190, 190, 210});
        screen->fill_rect({box.x + 3, box.y + 3, box.w - 6, box.h - 6}, {22, 24, 40});
        auto const question = text.text(TextLayout::hint_size, "TOUT REMETTRE PAR DÉFAUT ?", {255, 230, 140});
        screen->draw_over(*question, (Game::window_width - question->width()) / 2, box.y + 34);
        auto const kept = text.text(TextLayout::hud_size, "LE PLEIN ÉCRAN RESTE COMME IL EST", text_color);
        screen->draw_over(*kept, (Game::window_width - kept->width()) / 2, box.y + 94);
        // The indexes are those of items() while the question is open.
        button(yes_area, "OUI", lit == 0);
        button(no_area, "NON", lit == 1);
    }

    // What the keys or the pad do here, named as the player's controls are.
    std::string hint;
    // The order matters: the question has its own keys, and a wait for a control shows one hint
    // for keys and pad alike, so both come before the usual hints.
    if (asking && m_menus.pad_used())
        hint = "STICK : CHOISIR    " + button_label(SDL_CONTROLLER_BUTTON_X, pad) + " : VALIDER    " +
               button_label(SDL_CONTROLLER_BUTTON_B, pad) + " : NON";
    else if (asking)
        hint = "← → : CHOISIR    ENTRÉE : VALIDER    ÉCHAP : NON";
    else if (m_panel.capturing())
        hint = "APPUIE SUR LA TOUCHE OU LE BOUTON À LIER    ÉCHAP : ANNULER";
    else if (m_menus.pad_used())
        hint = "STICK : CHOISIR ET RÉGLER    " + button_label(SDL_CONTROLLER_BUTTON_X, pad) +
               " : VALIDER    " + button_label(SDL_CONTROLLER_BUTTON_B, pad) + " : RETOUR";
    else
        hint = "↑ ↓ : CHOISIR    ← → : RÉGLER    ENTRÉE : VALIDER    ÉCHAP : RETOUR";
    auto const words = text.text(TextLayout::hud_size, hint, {200, 200, 215});
    screen->draw_over(*words, (Game::window_width - words->width()) / 2, 640);
    auto const note = text.text(TextLayout::hud_size,
                                "UNE TOUCHE DÉJÀ PRISE EST ÉCHANGÉE ; ÉCHAP RESTE LA PAUSE", {160, 160, 180});
    screen->draw_over(*note, (Game::window_width - note->width()) / 2, 672);
    return screen;
}

} // namespace vorlix
