#pragma once

// The player's settings, kept between runs in <config folder>/settings.ini:
//
//   [sound]
//   music_volume = 70
//   effects_volume = 70
//   muted = false
//
//   [window]
//   fullscreen = false
//   size = 1280x720
//
//   [screen]
//   soften_flashes = false
//
//   [controls]
//   up = Up, W
//   down = Down, S
//   shoot = Space
//   pause = Escape
//   pad_up = dpup
//   pad_down = dpdown
//   pad_shoot = a
//   pad_pause = start
//   stick_dead_zone = 25
//
// Read with inih. Keys it does not know are ignored; a value out of range or not
// understood is told in one line and takes its default; a file that is not INI at all is
// set aside under a new name and the defaults are used. Files written before the two
// volumes were apart say `volume = N`, which gives both. Keys are named as SDL names them
// (SDL_GetKeyName), pad buttons as SDL's game controller API does. Saving writes the file
// whole (a temporary file renamed over it) and only when something changed; when two
// games save at once, the last one's settings stay.

#include "engine/storage/kept_file.h"
#include "game/controls.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlix {

struct WindowSize {
    static constexpr int min_width = 320;
    static constexpr int min_height = 180;
    static constexpr int max_side = 16384;

    int width = 0;
    int height = 0;

    bool operator==(WindowSize const&) const = default;
};

struct Settings {
    static constexpr int default_volume = 70;
    static constexpr int max_volume = 100;
    // How far the stick may lean, in hundredths of its travel, before it counts.
    static constexpr int default_dead_zone = 25;
    static constexpr int min_dead_zone = 5;
    static constexpr int max_dead_zone = 70;

    // 0 to max_volume each.
    int music_volume = default_volume;
    int effects_volume = default_volume;
    bool muted = false;
    bool fullscreen = false;
    // The window's size when last left, or none for the game's own.
    std::optional<WindowSize> window;
    // The bright flashes of hits, losses and purchases shown dimmer and smaller.
    bool soften_flashes = false;
    Bindings bindings = default_bindings();
    // min_dead_zone to max_dead_zone.
    int dead_zone = default_dead_zone;

    bool operator==(Settings const&) const = default;
};

class SettingsFile {
public:
    static constexpr std::string_view file_name = "settings.ini";

    // Reads `folder`/settings.ini; a missing file gives the defaults. Problems go to `err`,
    // one line each.
    SettingsFile(std::filesystem::path folder, std::FILE* err);

    Settings const& settings() const { return m_settings; }
    std::filesystem::path const& path() const { return m_file.path(); }

    // Takes `settings` for the run and writes them when the file does not already say
    // exactly that. A failure is told once and the settings hold for the run. A volume or
    // dead zone out of range is brought within it, a window size out of bounds is dropped,
    // and bindings that cannot be used give the default ones.
    void save(Settings settings);

    static std::string to_text(Settings const& settings);
    // Whether the file can hold `key`: it has a name that reads back as itself (";" would
    // read as a comment).
    static bool can_keep(Key key);
    struct Parsed {
        Settings settings;
        // One line for each value not understood, naming the key, the value and the default.
        std::vector<std::string> problems;
        // The first line that is not INI; 0 when the text is INI.
        int broken_line = 0;
    };
    static Parsed parse(std::string const& text);

private:
    storage::KeptFile m_file;
    Settings m_settings;
    // What the file says, when it says it exactly.
    std::optional<Settings> m_on_disk;
};

} // namespace vorlix
