/*
 * Turns the player's settings into INI text and back, and keeps them in one file through a
 * KeptFile. On reading, inih hands each name and value to on_value(), which fills the Reading
 * behind its user pointer; parse() then judges what only the whole text can show, such as clashing
 * bindings. On saving, numbers are brought within the ranges the reader accepts before to_text()
 * writes them. m_on_disk joins the two paths: it holds what a fresh read would give, when that is
 * known, and save() writes only when the new settings differ from it.
 */
#include "app/settings.h"

#include "engine/core/whole_number.h"

#include <SDL_gamecontroller.h>
#include <SDL_keyboard.h>
#include <algorithm>
#include <cctype>
#include <ini.h>

namespace vorlix {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t max_file_bytes = 64 * 1024;

// The conversion takes unsigned char because std::tolower is undefined for negative values, which
// the bytes of accented letters have where char is signed.
std::string lowered(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Gives none, rather than false, for a word in neither list, so that the caller can tell a refused
// value from a plain "no" and report it.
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

// Cuts at the first lowercase x: "1280x720" gives 1280 and 720, while "1280X720" gives none. The
// parsing only asks for sides of at least 1; fits() then applies the real minimums, so "300x200"
// parses but is refused for its width.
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

// Names separated by ", ": a name may be "," itself (the comma key), never ", ".
std::vector<std::string> names_in(std::string_view text) {
    std::vector<std::string> names;
    while (!text.empty()) {
        // The search starts at the second character, so each name holds at least one character and
        // the loop moves forward. ",, W" gives "," and "W"; "W, ," gives "W" and ",".
        std::size_t const end = text.find(", ", 1);
        names.emplace_back(text.substr(0, end));
        if (end == text.npos)
            break;
        text.remove_prefix(end + 2);
    }
    return names;
}

std::string joined(std::vector<std::string> const& names) {
    std::string text;
    for (auto const& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// One unknown name or one key too many refuses the whole list. An empty text is not refused: it
// gives an empty list, which is also what key_names() writes as an empty text.
std::optional<std::vector<Key>> keys_named(std::string_view text) {
    std::vector<Key> keys;
    for (auto const& name : names_in(text)) {
        Key const key = SDL_GetKeyFromName(name.c_str());
        if (key == SDLK_UNKNOWN)
            return std::nullopt;
        keys.push_back(key);
    }
    if (keys.size() > max_controls_per_kind)
        return std::nullopt;
    return keys;
}

std::optional<std::vector<SDL_GameControllerButton>> buttons_named(std::string_view text) {
    std::vector<SDL_GameControllerButton> buttons;
    for (auto const& name : names_in(text)) {
        // Lowered first, so "DPUP" and "dpup" read alike.
        auto const button = SDL_GameControllerGetButtonFromString(lowered(name).c_str());
        if (button == SDL_CONTROLLER_BUTTON_INVALID)
            return std::nullopt;
        buttons.push_back(button);
    }
    if (buttons.size() > max_controls_per_kind)
        return std::nullopt;
    return buttons;
}

std::string key_names(std::vector<Key> const& keys) {
    std::vector<std::string> names;
    // Each name is copied into a string at once, because SDL may use the same buffer for the next
    // key's name.
    for (Key const key : keys)
        names.emplace_back(SDL_GetKeyName(key));
    return joined(names);
}

// The buttons must be ones SDL can name: it gives a null pointer for others, from which no string
// can be made.
std::string button_names(std::vector<SDL_GameControllerButton> const& buttons) {
    std::vector<std::string> names;
    for (auto const button : buttons)
        names.emplace_back(SDL_GameControllerGetStringForButton(button));
    return joined(names);
}

// What on_value() carries from one line to the next. inih passes it along as an untyped pointer,
// so parse() must hand over exactly this type.
struct Reading {
    SettingsFile::Parsed parsed;
    // The volumes said apart win over an older file's one volume, wherever it stands.
    bool music_given = false;
    bool effects_given = false;
};

// inih calls this once for each name and value it reads. A pair that matches no branch falls
// through without a problem, and when a key is repeated the later line wins, except where the
// flags of Reading say otherwise.
int on_value(void* user, char const* section, char const* name, char const* value) {
    auto& reading = *static_cast<Reading*>(user);
    auto& parsed = reading.parsed;
    // Names are read as INI files usually are, whatever their case.
    std::string const key = lowered(name);
    std::string const place = lowered(section);
    // Names are told in lowercase and the value as written: Muted = maybe under [Sound] gives:
    // sound.muted = "maybe" is not true or false; using false.
    auto const refuse = [&](std::string_view expected, std::string const& fallback) {
        parsed.problems.push_back(std::string(place) + "." + std::string(key) + " = \"" + value +
                                  "\" is not " + std::string(expected) + "; using " + fallback);
    };
    // Reports as well as reads, so each branch calls it once: 150 adds one problem and gives 70.
    auto const volume = [&]() {
        auto const read = parse_whole_number(value, 0, Settings::max_volume);
        if (!read)
            refuse("a whole number from 0 to 100", std::to_string(Settings::default_volume));
        return read.value_or(Settings::default_volume);
    };
    Settings& settings = parsed.settings;
    if (place == "sound" && key == "volume") {
        // With music_volume = 40 and volume = 90, music ends at 40 and effects at 90 in either
        // order: a later volume skips what was given, and an earlier one is overwritten. A refused
        // music_volume counts as given too, so its default of 70 stands against a later volume.
        int const both = volume();
        if (!reading.music_given)
            settings.music_volume = both;
        if (!reading.effects_given)
            settings.effects_volume = both;
    } else if (place == "sound" && key == "music_volume") {
        settings.music_volume = volume();
        reading.music_given = true;
    } else if (place == "sound" && key == "effects_volume") {
        settings.effects_volume = volume();
        reading.effects_given = true;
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
        // A refused size leaves none, which stands for the game's own size, even if an earlier
        // line gave a good one.
        settings.window = window_size(value);
        if (!settings.window)
            refuse("WIDTHxHEIGHT from 320x180 to 16384x16384", "the game's size");
    } else if (place == "screen" && key == "soften_flashes") {
        auto const soften = yes_or_no(value);
        settings.soften_flashes = soften.value_or(false);
        if (!soften)
            refuse("true or false", "false");
    } else if (place == "controls" && key == "stick_dead_zone") {
        auto const zone = parse_whole_number(value, Settings::min_dead_zone, Settings::max_dead_zone);
        settings.dead_zone = zone.value_or(Settings::default_dead_zone);
        if (!zone)
            refuse("a whole number from 5 to 70", std::to_string(Settings::default_dead_zone));
    } else if (place == "controls") {
        // A refused value resets only this action's keys or only its buttons. Clashes between
        // actions are left to parse(), since a file that swaps the keys of two actions passes
        // through a moment where one key is bound twice.
        for (Action const action : all_actions) {
            auto const defaults = default_bindings()[action];
            if (key == action_id(action)) {
                auto const keys = keys_named(value);
                settings.bindings[action].keys = keys.value_or(defaults.keys);
                if (!keys)
                    refuse("one or two key names separated by commas", key_names(defaults.keys));
            } else if (key == "pad_" + std::string(action_id(action))) {
                auto const buttons = buttons_named(value);
                settings.bindings[action].buttons = buttons.value_or(defaults.buttons);
                if (!buttons)
                    refuse("one or two pad buttons separated by commas (a, b, x, y, start, dpup...)",
                           button_names(defaults.buttons));
            }
        }
    }
    // A value's problem is told here; inih's own errors are for lines it cannot read.
    return 1;
}

} // namespace

// Writes the values as they are, without checking ranges; save() corrects them first. The section
// and key names must stay those on_value() compares with, or the next read would ignore the lines.
std::string SettingsFile::to_text(Settings const& settings) {
    std::string text = "[sound]\n";
    text += "music_volume = " + std::to_string(settings.music_volume) + "\n";
    text += "effects_volume = " + std::to_string(settings.effects_volume) + "\n";
    text += std::string("muted = ") + yes_no(settings.muted) + "\n";
    text += "\n[window]\n";
    text += std::string("fullscreen = ") + yes_no(settings.fullscreen) + "\n";
    // With no size the line is left out, and reading the text back leaves the size unset.
    if (settings.window)
        text += "size = " + std::to_string(settings.window->width) + "x" +
                std::to_string(settings.window->height) + "\n";
    text += "\n[screen]\n";
    text += std::string("soften_flashes = ") + yes_no(settings.soften_flashes) + "\n";
    text += "\n[controls]\n";
    for (Action const action : all_actions)
        text += std::string(action_id(action)) + " = " + key_names(settings.bindings[action].keys) + "\n";
    for (Action const action : all_actions)
        text += "pad_" + std::string(action_id(action)) + " = " +
                button_names(settings.bindings[action].buttons) + "\n";
    text += "stick_dead_zone = " + std::to_string(settings.dead_zone) + "\n";
    return text;
}

// Writes the key's name into a tiny INI text, reads it with inih and compares the result, so the
// answer follows inih's own rules instead of a list of awkward characters.
bool SettingsFile::can_keep(Key key) {
    // Refused whether or not their names would read back.
    if (is_reserved(key) || key == SDLK_ESCAPE)
        return false;
    // Read back as the file is read: inih drops what follows a comment's mark, and trims.
    std::string const name = SDL_GetKeyName(key);
    std::string const text = "[controls]\nkey = " + name + "\n";
    std::string read;
    auto const on_key = [](void* user, char const*, char const*, char const* value) {
        *static_cast<std::string*>(user) = value;
        return 1;
    };
    if (ini_parse_string(text.c_str(), on_key, &read) != 0)
        return false;
    // The same name coming back is not enough: it must also lead SDL to this very key. A key
    // without a name would match as two empty texts, hence the test for an empty name.
    auto const keys = keys_named(read);
    return !name.empty() && read == name && keys && *keys == std::vector<Key>{key};
}

SettingsFile::Parsed SettingsFile::parse(std::string const& text) {
    Reading reading;
    int const result = ini_parse_string(text.c_str(), on_value, &reading);
    Parsed& parsed = reading.parsed;
    if (!parsed.settings.bindings.valid()) {
        parsed.problems.push_back("controls: a key or button bound twice, one the game keeps for itself, or "
                                  "Escape off pause; using the default controls");
        // All the bindings go back to the defaults, not just the clashing ones, as mixing defaults
        // with the player's choices could clash again.
        parsed.settings.bindings = default_bindings();
    }
    // A NUL byte would end inih's reading early and hide the rest.
    if (result == 0 && text.find('\0') != text.npos)
        parsed.broken_line =
            static_cast<int>(std::count(text.begin(), text.begin() + text.find('\0'), '\n')) + 1;
    else if (result != 0)
        parsed.broken_line = result > 0 ? result : 1;
    // The move is spelled out because a member of a local object is not moved by a plain return.
    return std::move(reading.parsed);
}

SettingsFile::SettingsFile(fs::path folder, std::FILE* err)
    : m_file(std::move(folder) / file_name, max_file_bytes, storage::KeptFile::Sharing::last_save_wins,
             {.contents = "settings",
              .kind = "a settings file",
              .afresh = "using the default settings",
              .unreadable = "using the default settings and leaving the file as it is",
              .stuck = "using the default settings and leaving it as it is"},
             err) {
    // Kept outside the callback so that its settings and problems can still be used once load()
    // has returned.
    Parsed parsed;
    auto const found = m_file.load([&](std::string const& text) -> storage::KeptFile::Verdict {
        // Only a line that is not INI makes the file broken. Values that were not understood leave
        // it understood, with their defaults in place.
        parsed = parse(text);
        if (parsed.broken_line != 0)
            return {storage::KeptFile::Verdict::Kind::broken,
                    "line " + std::to_string(parsed.broken_line) + " is not INI"};
        return {};
    });
    // The cases that do not take `parsed` leave m_settings at its defaults, even if some lines of
    // the file had been read.
    switch (found) {
    case storage::KeptFile::Found::understood:
    // Never asked for here (no mended text is given), and would hold what was understood.
    case storage::KeptFile::Found::mended:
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

// Takes a copy so that it can correct the values before keeping and comparing them. A volume of
// 150 becomes 100, and if the file already says 100 nothing is written.
void SettingsFile::save(Settings settings) {
    // Only what the next run can read back is kept: volumes and a dead zone within range, a
    // window size within bounds (a window shrunk below them is not worth remembering),
    // bindings that can be used.
    settings.music_volume = std::clamp(settings.music_volume, 0, Settings::max_volume);
    settings.effects_volume = std::clamp(settings.effects_volume, 0, Settings::max_volume);
    settings.dead_zone = std::clamp(settings.dead_zone, Settings::min_dead_zone, Settings::max_dead_zone);
    if (!settings.bindings.valid())
        settings.bindings = default_bindings();
    if (settings.window && !fits(*settings.window))
        settings.window.reset();
    // Set before the write, so a failed write does not undo the change. m_on_disk moves only after
    // a successful write, so the next save() with the same settings tries again.
    m_settings = settings;
    if (m_on_disk != settings && m_file.save(to_text(settings)))
        m_on_disk = settings;
}

} // namespace vorlix
