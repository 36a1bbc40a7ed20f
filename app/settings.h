#pragma once

// The player's settings, kept between runs in <config folder>/settings.ini:
//
//   [sound]
//   volume = 70
//   muted = false
//
//   [window]
//   fullscreen = false
//   size = 1280x720
//
// Read with inih. Keys it does not know are ignored; a value out of range or not
// understood is told in one line and takes its default; a file that is not INI at all is
// set aside under a new name and the defaults are used. Saving writes the file whole (a
// temporary file renamed over it) and only when something changed; when two games save at
// once, the last one's settings stay.

#include "engine/storage/kept_file.h"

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

    // 0 to max_volume.
    int volume = default_volume;
    bool muted = false;
    bool fullscreen = false;
    // The window's size when last left, or none for the game's own.
    std::optional<WindowSize> window;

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
    // exactly that. A failure is told once and the settings hold for the run. A volume out
    // of range is brought within it, and a window size out of bounds is dropped.
    void save(Settings settings);

    static std::string to_text(Settings const& settings);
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
