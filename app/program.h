#pragma once

// The program around the game: the command line, the platform it runs on (a window, or a
// replay played with or without one), recording, and the one-line reports of failures.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorlix {

struct ProgramOptions {
    enum class Mode { Play, Record, Replay, Verify, Help, Version };
    Mode mode = Mode::Play;
    std::filesystem::path file;
    bool headless = false;
    // For this run only: starts muted, at this volume (0 to 100).
    bool mute = false;
    std::optional<int> volume;
};

// The options, or the one-line problem with them.
struct ParsedOptions {
    std::optional<ProgramOptions> options;
    std::string problem;
};
ParsedOptions parse_options(std::span<char const* const> arguments);

std::string_view usage();

// Runs the program for its arguments (without the program name) and returns its exit
// status: 0 after a normal close, 1 when something failed (told on `err` in one line),
// 2 for a bad command line. --verify tells its one line on `out`.
int run_program(std::span<char const* const> arguments, std::FILE* out = stdout, std::FILE* err = stderr);

} // namespace vorlix
