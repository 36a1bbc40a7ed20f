/*
 * Shows the table of best scores with buttons to watch or take a game's replay. The constructor
 * does the slow work once: it copies the table, tries each replay that a button could use and
 * makes the pictures of the buttons. The rows then stay as they were, and opening the screen again
 * builds a new one from the current records. update() draws all of it when it comes into view, and
 * after that touches only buttons whose light changed. Items, buttons and the lit index share one
 * order.
 */
#include "app/menus/records_screen.h"

#include "app/feedback/effect_pictures.h"
#include "app/feedback/effects.h"
#include "engine/core/contract.h"
#include "engine/core/log.h"
#include "engine/game.h"
#include "engine/platform/replay/replay.h"
#include "engine/systems/rendering.h"
#include "engine/systems/sprite.h"

namespace vorlix {

namespace {

// The panel over the whole picture but a margin, its rows one below the other.
constexpr Rect panel{140, 24, 1000, 672};
constexpr int title_y = 44;
constexpr int heading_y = 112;
// Ten rows of 44 from here end at 588, above RETOUR at 620.
constexpr int first_row_y = 148;
constexpr int row_height = 44;
constexpr Rect back_button{460, 620, 360, 56};
constexpr Color words{255, 255, 255};
constexpr Color heading{190, 190, 210};
constexpr Color newest{255, 215, 80};

// YYYY-MM-DD as the French write it, DD/MM/YYYY.
std::string french_date(std::string const& date) {
    // Only the length is checked. Text of another length, an empty one too, is shown as it stands;
    // ten characters are cut at fixed places whatever they are.
    if (date.size() != 10)
        return date;
    return date.substr(8, 2) + "/" + date.substr(5, 2) + "/" + date.substr(0, 4);
}

// The kept game's replay, when it is one a watcher can play; else the one-line problem.
std::optional<std::filesystem::path> playable(std::filesystem::path const& path, std::string& problem) {
    // A replay that reads well can still lack a game start, and is then turned down with words of
    // its own. Reading fails by a FatalError, caught here so that one broken file costs its row a
    // button and not the whole screen. The problem is filled in whenever the result is empty.
    try {
        if (!Replay::read(path).game_start) {
            problem = "Cannot watch " + path.string() + ": it keeps no game of its own";
            return std::nullopt;
        }
    } catch (FatalError const& error) {
        problem = error.what();
        return std::nullopt;
    }
    return path;
}

// A row's buttons at the right; with TÉLÉCHARGER beside REGARDER, the columns move left to
// make room.
struct Layout {
    // Scores end at score_right, so their digits line up; the other columns start at their x. The
    // two areas have a y of 0 until the constructor sets them on their row.
    int rank_x;
    int score_right;
    int wave_x;
    int date_x;
    Rect watch;
    Rect offer;
};
constexpr Layout watch_only{200, 430, 500, 620, {880, 0, 210, 38}, {}};
constexpr Layout watch_and_offer{170, 360, 400, 490, {660, 0, 200, 38}, {870, 0, 250, 38}};
Layout const& layout(bool offers) {
    return offers ? watch_and_offer : watch_only;
}

} // namespace

// The function keeps menus and records by reference, so both must outlive the buttons. It shares
// told with each screen it opens, which is how a broken file stays told after the screen that
// found it is gone.
std::function<void()> RecordsScreen::add_to(Menus& menus, Records const& records, Actions actions,
                                            std::shared_ptr<Told> told, std::FILE* err) {
    auto open = [&menus, &records, actions, told, err] {
        menus.open(std::make_shared<RecordsScreen>(menus, records, actions, told, err));
    };
    menus.add_button(MenuPlace::StartScreen, "MEILLEURS SCORES", open);
    menus.add_button(MenuPlace::GameOver, "MEILLEURS SCORES", open);
    return open;
}

RecordsScreen::RecordsScreen(Menus& menus, Records const& records, Actions actions,
                             std::shared_ptr<Told> told, std::FILE* err)
    : m_menus(menus), m_records(records), m_offers(static_cast<bool>(actions.offer)),
      m_table(ui_sprite(Menus::screen_layer)) {
    bool const buttons = actions.watch || actions.offer;
    auto const& table = records.scores().table();
    auto const newest = records.last_game().index;
    auto const folder = records.replays_folder();
    for (std::size_t i = 0; i < table.size(); ++i) {
        Row row{table[i], std::nullopt, newest == i};
        // Replays are read only when some button could use them: with no action, no folder or no
        // file named, the row has no button and nothing is reported.
        if (buttons && folder && !table[i].replay.empty()) {
            std::string problem;
            row.replay = playable(*folder / table[i].replay, problem);
            // insert() says whether the name is new, so one test both remembers the file and keeps
            // it from being reported again. told must not be null here.
            if (!row.replay && told->insert(table[i].replay).second)
                report_error(problem, err);
        }
        m_rows.push_back(std::move(row));
    }

    // Both pictures of a button are made now, so lighting it later is a mere swap. Its sprite lies
    // one layer over the table, which can then stay undrawn.
    auto add_button = [&](Rect area, std::string_view label, std::function<void()> press) {
        m_buttons.push_back({area, std::move(press), m_menus.button_picture(label, area.w, area.h, false),
                             m_menus.button_picture(label, area.w, area.h, true),
                             ui_sprite(Menus::screen_layer + 1)});
    };
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (!m_rows[i].replay)
            continue;
        // Centres a button of 38 in the row of 44 and lifts it by 3: the third row gives 148 + 88
        // + 3 - 3 = 236, level with its text.
        auto in_row = [&](Rect area) {
            area.y = first_row_y + static_cast<int>(i) * row_height + (row_height - area.h) / 2 - 3;
            return area;
        };
        // Only a reference here, but the functions below capture the path by copy, so a press does
        // not depend on m_rows.
        auto const& path = *m_rows[i].replay;
        if (actions.watch)
            add_button(in_row(layout(m_offers).watch), "REGARDER",
                       [watch = actions.watch, path] { watch(path); });
        if (actions.offer)
            add_button(in_row(layout(m_offers).offer), "TÉLÉCHARGER",
                       [offer = actions.offer, path] { offer(path); });
    }
    // Added last, so RETOUR is the last item, and the only one when no replay plays.
    add_button(back_button, "RETOUR", [this] { back(); });
}

RecordsScreen::~RecordsScreen() {
    m_table->leave_all_groups();
    for (auto const& button : m_buttons)
        button.sprite->leave_all_groups();
}

// Same order as m_buttons, which update() needs to match the lit index to a button.
std::vector<MenuItem> RecordsScreen::items() {
    std::vector<MenuItem> items;
    for (auto const& button : m_buttons)
        items.push_back({button.area, button.press});
    return items;
}

void RecordsScreen::back() {
    m_menus.close(*this);
}

RefPtr<Surface> RecordsScreen::table_picture() const {
    TextLayout const& text = m_menus.text();
    // Opaque over the whole picture: nothing of the screens under it shows, around the
    // panel either.
    auto picture = effect_pictures::panel(Game::window_width, Game::window_height, {6, 7, 16, 255});
    picture->fill_rect(panel, Color{190, 190, 210});
    picture->fill_rect({panel.x + 3, panel.y + 3, panel.w - 6, panel.h - 6}, Color{14, 16, 30});
    // Skips a text that gave no picture or an empty one. Where a width is needed to place a line,
    // the callers test for null themselves.
    auto put = [&](RefPtr<Surface> const& line, int x, int y) {
        if (line && line->width() > 0)
            picture->draw_over(*line, x, y);
    };
    auto const title = text.text(TextLayout::banner_size, "MEILLEURS SCORES", newest);
    put(title, panel.x + (panel.w - (title ? title->width() : 0)) / 2, title_y);
    // An empty table gets a line of words and no headings. RETOUR still shows, as the buttons have
    // sprites of their own.
    if (m_rows.empty()) {
        auto const none = text.text(TextLayout::hint_size, "AUCUNE PARTIE POUR L'INSTANT", words);
        put(none, panel.x + (panel.w - (none ? none->width() : 0)) / 2, 320);
        return picture;
    }
    Layout const& columns = layout(m_offers);
    // Set by its right edge like the scores below it: at 430, a heading 60 wide starts at 370.
    auto const score_heading = text.text(TextLayout::hud_size, "SCORE", heading);
    put(score_heading, columns.score_right - (score_heading ? score_heading->width() : 0), heading_y);
    put(text.text(TextLayout::hud_size, "VAGUE", heading), columns.wave_x, heading_y);
    put(text.text(TextLayout::hud_size, "DATE", heading), columns.date_x, heading_y);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        Row const& row = m_rows[i];
        int const y = first_row_y + static_cast<int>(i) * row_height;
        Color const colour = row.newest ? newest : words;
        // The band comes before the row's texts, or it would cover them. It is 40 high in a row of
        // 44, which leaves a gap to the next.
        if (row.newest)
            picture->fill_rect({panel.x + 10, y - 4, panel.w - 20, row_height - 4}, Color{74, 58, 22});
        put(text.text(TextLayout::hint_size, std::to_string(i + 1) + ".", colour), columns.rank_x, y);
        auto const score = text.text(TextLayout::hint_size, std::to_string(row.record.score), colour);
        put(score, columns.score_right - (score ? score->width() : 0), y);
        put(text.text(TextLayout::hint_size, std::to_string(row.record.wave), colour), columns.wave_x, y);
        put(text.text(TextLayout::hint_size, french_date(row.record.date), colour), columns.date_x, y);
    }
    return picture;
}

// Two steps: draw everything unlit when the screen comes into view, then light what needs it.
void RecordsScreen::update() {
    if (!m_shown) {
        show_picture(*m_table, table_picture(), 0, 0);
        m_shown = true;
        // Every button is about to be shown unlit, so the remembered light is dropped; otherwise
        // an unchanged index would return early below and leave its button dark.
        m_lit.reset();
        for (auto const& button : m_buttons)
            show_picture(*button.sprite, button.picture, button.area.x, button.area.y);
    }
    auto const lit = m_menus.lit_item();
    if (lit == m_lit)
        return;
    // At most two buttons differ, the one that loses the light and the one that gains it. An empty
    // index equals no button, so a light that appears or goes out needs no case of its own.
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        bool const was = m_lit == i;
        bool const is = lit == i;
        if (was != is)
            show_picture(*m_buttons[i].sprite, is ? m_buttons[i].lit_picture : m_buttons[i].picture,
                         m_buttons[i].area.x, m_buttons[i].area.y);
    }
    m_lit = lit;
}

// Clearing m_shown makes the next update() show the table and the buttons again.
void RecordsScreen::hidden() {
    m_shown = false;
    hide_picture(*m_table);
    for (auto const& button : m_buttons)
        hide_picture(*button.sprite);
}

} // namespace vorlix
