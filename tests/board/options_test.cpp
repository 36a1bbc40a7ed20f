/*
 * Checks how the board's command line becomes options or a problem to print, and where the
 * database goes when none is named. The parser reports a bad argument through its result, with no
 * options and a message, and leaves an unnamed database empty; default_database() works that place
 * out from the environment.
 */
#include "board/options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace vorlix::board {
namespace {

// Takes a vector so that a test can write its arguments as a braced list. The program's name is
// not among them.
ParsedBoardOptions parse(std::vector<char const*> const& arguments) {
    return parse_board_options(arguments);
}

TEST(BoardOptions, default_to_the_local_port_and_take_each_option_or_say_why_not) {
    auto const none = parse({});
    ASSERT_TRUE(none.options);
    EXPECT_EQ(none.options->server.host, "127.0.0.1");
    EXPECT_EQ(none.options->server.port, 8080);
    EXPECT_EQ(none.options->database, std::nullopt);

    auto const given = parse({"--listen", "0.0.0.0:9000", "--database", "sqlite:/tmp/b.sqlite3",
                              "--max-per-minute", "0", "--site", "build/web"});
    ASSERT_TRUE(given.options) << given.problem;
    EXPECT_EQ(given.options->server.host, "0.0.0.0");
    EXPECT_EQ(given.options->server.port, 9000);
    EXPECT_EQ(given.options->database, std::filesystem::path("/tmp/b.sqlite3"));
    EXPECT_EQ(given.options->server.max_per_minute, 0);
    EXPECT_EQ(given.options->server.site, std::filesystem::path("build/web"));
    // An IPv6 address has colons of its own: the port follows the last one, and the host keeps its
    // brackets.
    EXPECT_EQ(parse({"--listen", "[::1]:8081"}).options->server.host, "[::1]");

    struct Case {
        std::vector<char const*> arguments;
        char const* problem;
    };
    // The values sit just past what is allowed: a port without a host, a host without a port,
    // 65536 where 65535 is the last, -1 where 0 is the first.
    Case const cases[] = {
        {{"--listen"}, "--listen needs a value"},
        {{"--listen", "8080"}, "--listen takes ADDR:PORT, a port from 0 to 65535"},
        {{"--listen", "localhost:65536"}, "--listen takes ADDR:PORT, a port from 0 to 65535"},
        {{"--listen", ":80"}, "--listen takes ADDR:PORT, a port from 0 to 65535"},
        {{"--database", "postgresql://board@db/vorlix"},
         "PostgreSQL is not built into this board yet; use --database sqlite:FILE"},
        {{"--database", "/tmp/b.sqlite3"}, "--database takes sqlite:FILE"},
        {{"--database", "sqlite:"}, "--database takes sqlite:FILE"},
        {{"--max-per-minute", "-1"}, "--max-per-minute takes a whole number from 0 to 1000000"},
        {{"--max-per-minute", "ten"}, "--max-per-minute takes a whole number from 0 to 1000000"},
        {{"--port", "1"}, "unknown option '--port'"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.problem);
        auto const parsed = parse(c.arguments);
        EXPECT_FALSE(parsed.options);
        EXPECT_EQ(parsed.problem, c.problem);
    }
    // Help is a mode of valid options, not a problem, and holds even after another option.
    EXPECT_EQ(parse({"--site", "x", "--help"}).options->mode, BoardOptions::Mode::Help);
    EXPECT_EQ(parse({"--version"}).options->mode, BoardOptions::Mode::Version);
}

TEST(BoardOptions, keep_the_database_under_the_data_folder) {
    char const* xdg = std::getenv("XDG_DATA_HOME");
    // Copied, because the text getenv points to may change once setenv is called. The pointer
    // itself is later used only to tell whether the variable was set.
    std::string const saved = xdg ? xdg : "";
    std::string const home = std::getenv("HOME") ? std::getenv("HOME") : "/";
    setenv("XDG_DATA_HOME", "/srv/data", 1);
    // EXPECT and not ASSERT: a failed ASSERT would leave the test before the environment, which
    // the whole test program shares, is put back.
    EXPECT_EQ(default_database(), std::filesystem::path("/srv/data/vorlix-board/board.sqlite3"));
    // A relative folder is no place: the home's is used, as the XDG rules say.
    setenv("XDG_DATA_HOME", "relative", 1);
    setenv("HOME", "/home/lea", 1);
    EXPECT_EQ(default_database(), std::filesystem::path("/home/lea/.local/share/vorlix-board/board.sqlite3"));
    setenv("HOME", home.c_str(), 1);
    if (xdg)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

} // namespace
} // namespace vorlix::board
