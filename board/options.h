#pragma once

// The board's command line.

#include "board/server.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorlix::board {

struct BoardOptions {
    enum class Mode { Serve, Help, Version };
    Mode mode = Mode::Serve;
    ServerOptions server;
    // The SQLite file; unset, the default place under the data folder.
    std::optional<std::filesystem::path> database;
};

struct ParsedBoardOptions {
    std::optional<BoardOptions> options;
    std::string problem;
};
ParsedBoardOptions parse_board_options(std::span<char const* const> arguments);

std::string_view board_usage();

// $XDG_DATA_HOME/vorlix-board/board.sqlite3 (~/.local/share when unset); none without
// either variable.
std::optional<std::filesystem::path> default_database();

} // namespace vorlix::board
