#include "app/settings.h"

#include "engine/core/whole_number.h"

#include <algorithm>
#include <cctype>
#include <ini.h>

namespace vorlix {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t max_file_bytes = 64 * 1024;

std::string lowered(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::optional<bool> yes_or_no(std::string_view text) {
    std::string const lower = lowered(text);
    for (char const* yes : {"true", "yes", "on", "1"})
        if (lower == yes)
            return true;
    for (char const* no : {"false", "no", "off", "0"})
        if (lower == no)
            return false;
    return std::nullopt;
}

bool fits(WindowSize size) {
    return size.width >= WindowSize::min_width && size.height >= WindowSize::min_height &&
           size.width <= WindowSize::max_side && size.height <= WindowSize::max_side;
}

std::optional<WindowSize> window_size(std::string_view text) {
    std::size_t const x = text.find('x');
    if (x == text.npos)
        return std::nullopt;
    auto const width = parse_whole_number(text.substr(0, x), 1, WindowSize::max_side);
    auto const height = parse_whole_number(text.substr(x + 1), 1, WindowSize::max_side);
    if (!width || !height || !fits({*width, *height}))
        return std::nullopt;
    return WindowSize{*width, *height};
}

char const* yes_no(bool value) {
    return value ? "true" : "false";
}

int on_value(void* user, char const* section, char const* name, char const* value) {
    auto& parsed = *static_cast<SettingsFile::Parsed*>(user);
    // Names are read as INI files usually are, whatever their case.
    std::string const key = lowered(name);
    std::string const place = lowered(section);
    auto const refuse = [&](std::string_view expected, std::string const& fallback) {
        parsed.problems.push_back(std::string(place) + "." + std::string(key) + " = \"" + value +
                                  "\" is not " + std::string(expected) + "; using " + fallback);
    };
    Settings& settings = parsed.settings;
    if (place == "sound" && key == "volume") {
        auto const volume = parse_whole_number(value, 0, Settings::max_volume);
        settings.volume = volume.value_or(Settings::default_volume);
        if (!volume)
            refuse("a whole number from 0 to 100", std::to_string(Settings::default_volume));
    } else if (place == "sound" && key == "muted") {
        auto const muted = yes_or_no(value);
        settings.muted = muted.value_or(false);
        if (!muted)
            refuse("true or false", "false");
    } else if (place == "window" && key == "fullscreen") {
        auto const fullscreen = yes_or_no(value);
        settings.fullscreen = fullscreen.value_or(false);
        if (!fullscreen)
            refuse("true or false", "false");
    } else if (place == "window" && key == "size") {
        settings.window = window_size(value);
        if (!settings.window)
            refuse("WIDTHxHEIGHT from 320x180 to 16384x16384", "the game's size");
    }
    // A value's problem is told here; inih's own errors are for lines it cannot read.
    return 1;
}

} // namespace

std::string SettingsFile::to_text(Settings const& settings) {
    std::string text = "[sound]\n";
    text += "volume = " + std::to_string(settings.volume) + "\n";
    text += std::string("muted = ") + yes_no(settings.muted) + "\n";
    text += "\n[window]\n";
    text += std::string("fullscreen = ") + yes_no(settings.fullscreen) + "\n";
    if (settings.window)
        text += "size = " + std::to_string(settings.window->width) + "x" +
                std::to_string(settings.window->height) + "\n";
    return text;
}

SettingsFile::Parsed SettingsFile::parse(std::string const& text) {
    Parsed parsed;
    int const result = ini_parse_string(text.c_str(), on_value, &parsed);
    // A NUL byte would end inih's reading early and hide the rest.
    if (result == 0 && text.find('\0') != text.npos)
        parsed.broken_line =
            static_cast<int>(std::count(text.begin(), text.begin() + text.find('\0'), '\n')) + 1;
    else if (result != 0)
        parsed.broken_line = result > 0 ? result : 1;
    return parsed;
}

SettingsFile::SettingsFile(fs::path folder, std::FILE* err)
    : m_file(std::move(folder) / file_name, max_file_bytes, storage::KeptFile::Sharing::last_save_wins,
             {.contents = "settings",
              .kind = "a settings file",
              .afresh = "using the default settings",
              .unreadable = "using the default settings and leaving the file as it is",
              .stuck = "using the default settings and leaving it as it is"},
             err) {
    Parsed parsed;
    auto const found = m_file.load([&](std::string const& text) -> storage::KeptFile::Verdict {
        parsed = parse(text);
        if (parsed.broken_line != 0)
            return {storage::KeptFile::Verdict::Kind::broken,
                    "line " + std::to_string(parsed.broken_line) + " is not INI"};
        return {};
    });
    switch (found) {
    case storage::KeptFile::Found::understood:
        m_settings = parsed.settings;
        for (auto const& line : parsed.problems)
            m_file.report(path().string() + ": " + line);
        // A file that told problems is written anew at the next save.
        if (parsed.problems.empty())
            m_on_disk = m_settings;
        break;
    case storage::KeptFile::Found::missing:
    case storage::KeptFile::Found::set_aside:
        // Nothing is on disk: the defaults are what a run without a file reads.
        m_on_disk = m_settings;
        break;
    case storage::KeptFile::Found::left_alone:
        // Never written over (save() asks the kept file, which refuses).
        break;
    }
}

void SettingsFile::save(Settings settings) {
    // Only what the next run can read back is kept: a volume within range, a window size
    // within bounds (a window shrunk below them is not worth remembering).
    settings.volume = std::clamp(settings.volume, 0, Settings::max_volume);
    if (settings.window && !fits(*settings.window))
        settings.window.reset();
    m_settings = settings;
    if (m_on_disk != settings && m_file.save(to_text(settings)))
        m_on_disk = settings;
}

} // namespace vorlix
