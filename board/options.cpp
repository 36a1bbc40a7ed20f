/*
 * Reads the command line into a BoardOptions, or into a one-line problem for the caller to print.
 * Options are taken left to right over the struct's defaults, and the first error, --help or
 * --version ends the reading. The database stays unset when it is not given, and default_database
 * can then work out a place from the environment.
 */
#include "board/options.h"

#include <charconv>
#include <cstdlib>

namespace vorlix::board {

// The defaults appear here as plain text, so a change to a default in the code needs the same
// change here.
std::string_view board_usage() {
    return "Usage: vorlix-board [--listen ADDR:PORT] [--database sqlite:FILE] [--max-per-minute N]\n"
           "                    [--site DIR]\n"
           "\n"
           "A Vorlix score board: takes kept games over HTTP, plays each one again with the\n"
           "game's own rules in a worker process, and ranks only the score it computed.\n"
           "\n"
           "Options:\n"
           "  --listen ADDR:PORT   where to serve (default 127.0.0.1:8080)\n"
           "  --database sqlite:FILE\n"
           "                       the SQLite file (default\n"
           "                       $XDG_DATA_HOME/vorlix-board/board.sqlite3)\n"
           "  --max-per-minute N   submissions taken from one address in a minute (default\n"
           "                       30; 0: no limit)\n"
           "  --site DIR           also serve the browser build in DIR at /\n"
           "  --help               show this help and exit\n"
           "  --version            show the name and version and exit\n"
           "\n"
           "The API is under /api/v1/ and the boards' page at /board (see docs/board.md).\n";
}

// A variable counts only when it holds an absolute path: a relative or empty XDG_DATA_HOME falls
// through to HOME. With HOME=/srv/b the result is /srv/b/.local/share/vorlix-board/board.sqlite3;
// the path is only built, not created.
std::optional<std::filesystem::path> default_database() {
    std::filesystem::path data;
    if (char const* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        data = xdg;
    else if (char const* home = std::getenv("HOME"); home && *home == '/')
        data = std::filesystem::path(home) / ".local" / "share";
    else
        return std::nullopt;
    return data / "vorlix-board" / "board.sqlite3";
}

namespace {
std::optional<int> whole_number(std::string_view text, int high) {
    int value = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end is compared too: "80x"
    // parses as 80 but is refused. Overflow comes back as an error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 || value > high)
        return std::nullopt;
    return value;
}
} // namespace

ParsedBoardOptions parse_board_options(std::span<char const* const> arguments) {
    BoardOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view const argument = arguments[i];
        if (argument == "--help") {
            options.mode = BoardOptions::Mode::Help;
            return {options, ""};
        }
        if (argument == "--version") {
            options.mode = BoardOptions::Mode::Version;
            return {options, ""};
        }
        // Names are checked before a value is looked for, which also leaves --site as the only
        // case for the last else below.
        if (argument != "--listen" && argument != "--database" && argument != "--max-per-minute" &&
            argument != "--site")
            return {std::nullopt, "unknown option '" + std::string(argument) + "'"};
        if (i + 1 == arguments.size())
            return {std::nullopt, std::string(argument) + " needs a value"};
        // The next argument is taken whatever it looks like: --site --help names a folder called
        // --help. A repeated option keeps its last value.
        std::string_view const value = arguments[++i];
        if (argument == "--listen") {
            // The last colon splits the text, so an IPv6 address keeps its own: ::1:8080 gives
            // host ::1 and port 8080.
            std::size_t const colon = value.rfind(':');
            auto const port =
                colon == std::string_view::npos ? std::nullopt : whole_number(value.substr(colon + 1), 65535);
            if (!port || colon == 0)
                return {std::nullopt, "--listen takes ADDR:PORT, a port from 0 to 65535"};
            options.server.host = std::string(value.substr(0, colon));
            options.server.port = *port;
        } else if (argument == "--database") {
            if (value.starts_with("postgresql://") || value.starts_with("postgres://"))
                return {std::nullopt,
                        "PostgreSQL is not built into this board yet; use --database sqlite:FILE"};
            // "sqlite:" is 7 characters, hence both the test for an empty file name and the cut
            // below.
            if (!value.starts_with("sqlite:") || value.size() == 7)
                return {std::nullopt, "--database takes sqlite:FILE"};
            options.database = std::filesystem::path(value.substr(7));
        } else if (argument == "--max-per-minute") {
            auto const count = whole_number(value, 1'000'000);
            if (!count)
                return {std::nullopt, "--max-per-minute takes a whole number from 0 to 1000000"};
            options.server.max_per_minute = *count;
        } else {
            options.server.site = std::filesystem::path(value);
        }
    }
    return {options, ""};
}

} // namespace vorlix::board
