#pragma once

// The best scores on a screen of their own over whatever shows (it covers all of it),
// "MEILLEURS SCORES", opened from the start and game-over screens: the ten best games with
// their score, wave and date, the game just lost
// marked when it is among them, a REGARDER button on each row whose replay can be watched
// (and in a page, TÉLÉCHARGER beside it to take the file), and RETOUR. A row's replay that is missing or
// broken has no button, and the problem is told in one line on the error stream, once a run for each file.

#include "app/menus/menus.h"
#include "app/records.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vorlix {

class Sprite;

class RecordsScreen final : public ShellScreen {
public:
    // Plays a kept game's replay, found at the path.
    using Watch = std::function<void(std::filesystem::path const& replay)>;
    // What a row's buttons do with its replay; each one missing shows no such button.
    struct Actions {
        Watch watch = {};
        // Hands the replay's file to the player.
        Watch offer = {};
    };
    // The files whose problem was told in this run.
    using Told = std::set<std::string>;

    // Puts "MEILLEURS SCORES" under the start screen's and the game-over screen's buttons.
    // The function it returns opens the screen (for a run that comes back to it).
    static std::function<void()> add_to(Menus& menus, Records const& records, Actions actions,
                                        std::shared_ptr<Told> told, std::FILE* err);

    RecordsScreen(Menus& menus, Records const& records, Actions actions, std::shared_ptr<Told> told,
                  std::FILE* err);
    ~RecordsScreen() override;
    RecordsScreen(RecordsScreen const&) = delete;
    RecordsScreen& operator=(RecordsScreen const&) = delete;

    struct Row {
        ScoreRecord record;
        // The replay to watch, when it plays.
        std::optional<std::filesystem::path> replay;
        // The game just lost in this run.
        bool newest = false;
    };
    std::vector<Row> const& rows() const { return m_rows; }

    // Each row's REGARDER and TÉLÉCHARGER, top to bottom, then RETOUR.
    std::vector<MenuItem> items() override;
    void back() override;
    void update() override;
    void hidden() override;

private:
    struct Button {
        Rect area;
        std::function<void()> press;
        RefPtr<Surface> picture;
        RefPtr<Surface> lit_picture;
        RefPtr<Sprite> sprite;
    };
    RefPtr<Surface> table_picture() const;

    Menus& m_menus;
    Records const& m_records;
    // The columns leave room for TÉLÉCHARGER.
    bool m_offers;
    std::vector<Row> m_rows;
    std::vector<Button> m_buttons;
    RefPtr<Sprite> m_table;
    bool m_shown = false;
    std::optional<std::size_t> m_lit;
};

} // namespace vorlix
