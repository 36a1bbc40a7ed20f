/*
 * Drives a real board over HTTP on the loopback address and compares its answers with what
 * verify_file says of the same bytes. A test adjusts the result of options(), hands it to start(),
 * then sends requests, mostly through submit() and get_json(). The server runs on its own thread
 * but shares m_store, m_now and m_log with the test, which can so look into the database, move
 * time forward and read the log. The answer to a submission already carries the score or the
 * refusal, so one request covers the whole path through a worker.
 */
#include "board/server.h"

#include "support/temporary_folder.h"
#include "verify/verify.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vorlix::board {
namespace {

using nlohmann::json;

constexpr Millis wednesday = 1'797'415'200'000;

std::string const real_run_path = VORLIX_SOURCE_DIR "/tools/pictures/screenshot.replay";

// A board on a free port of this machine, with its own database and clock, its workers
// the real program's unless a test gives others.
class BoardApi : public ::testing::Test {
protected:
    // Members are destroyed in reverse order: the server goes before the store it was given, and
    // the store before the folder that holds its database.
    testing::TemporaryFolder m_folder;
    Store m_store{m_folder.path() / "board.sqlite3"};
    // Atomic because the server reads it through the clock in options() while the test moves it
    // on.
    std::atomic<Millis> m_now = wednesday;
    // Opened for reading and writing, so a test can rewind it and read what the server logged.
    std::FILE* m_log = std::tmpfile();
    std::unique_ptr<Server> m_server;
    std::thread m_serving;
    int m_port = 0;

    ServerOptions options() {
        ServerOptions options;
        options.port = 0;
        options.worker_command = {VORLIX_BOARD_PROGRAM};
        options.clock = [this] { return m_now.load(); };
        options.log = m_log;
        options.verifiers = 1;
        return options;
    }
    // The port is bound on the test's own thread, before serving starts, so m_port is set before a
    // client uses it and a failed bind throws into the test.
    void start(ServerOptions const& options) {
        m_server = std::make_unique<Server>(m_store, options);
        m_port = m_server->bind();
        m_serving = std::thread([this] { m_server->serve(); });
    }
    // The order matters: stop() ends serve(), which lets the join return, and only then is the log
    // closed, when the serving thread can no longer write to it. The checks allow for a start()
    // that threw halfway.
    void TearDown() override {
        if (m_server)
            m_server->stop();
        if (m_serving.joinable())
            m_serving.join();
        std::fclose(m_log);
    }
    httplib::Client client() {
        httplib::Client client("127.0.0.1", m_port);
        // A submission is answered only after a worker has played the replay, which can take long.
        client.set_read_timeout(std::chrono::seconds(300));
        return client;
    }
    httplib::Result submit(std::string const& name, std::string const& body, bool gzip = false) {
        auto http = client();
        http.set_compress(gzip);
        // The name is encoded because the tests send spaces, accents, markup and line breaks in
        // it.
        return http.Post("/api/v1/runs?name=" + httplib::detail::encode_query_param(name), body,
                         "application/octet-stream");
    }
    json get_json(std::string const& path, int status = 200) {
        auto const result = client().Get(path);
        EXPECT_TRUE(result);
        // Without an answer there is no status or body to read: the failure is recorded and a null
        // value returned.
        if (!result)
            return {};
        EXPECT_EQ(result->status, status) << path << ": " << result->body;
        return json::parse(result->body);
    }
    // What `vorlix --verify` says of `bytes`, as the board names them: the same reason.
    std::string verify_reason(std::string const& bytes, std::int64_t id) {
        auto const file = m_folder.path() / "as-verify.replay";
        testing::write_text(file, bytes);
        try {
            verify_file(file);
        } catch (std::exception const& error) {
            std::string reason = error.what();
            // The message names the temporary file where the board names the run, so the path is
            // swapped for run_file_name(id). A message without the path would make replace throw
            // std::out_of_range.
            return reason.replace(reason.find(file.string()), file.string().size(), run_file_name(id));
        }
        // Reached when verify_file throws nothing; it matches no refusal, so the comparison in the
        // caller then fails.
        return "accepted";
    }
};

TEST_F(BoardApi, a_real_run_is_ranked_with_the_score_verify_prints_and_the_same_bytes_stay_one_run) {
    start(options());
    std::string const bytes = testing::read_text(real_run_path);
    auto const expected = verify_file(real_run_path);
    ASSERT_TRUE(expected);

    auto const first = submit("  Léa  ", bytes);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 201) << first->body;
    json const run = json::parse(first->body);
    EXPECT_EQ(run["name"], "Léa");
    EXPECT_EQ(run["score"], expected->score);
    EXPECT_EQ(run["wave"], expected->wave);
    EXPECT_EQ(run["date"], "2026-12-16T10:00:00Z");
    EXPECT_EQ(run["ranks"], (json{{"all", 1}, {"month", 1}, {"week", 1}, {"day", 1}}));

    // Again, plain or packed, under any name: the same run.
    for (bool const gzip : {false, true}) {
        // 201 answered the first submission; 200 says the bytes were already held. The board below
        // still shows Léa, so a repeat does not rename the run.
        auto const again = submit("Zoé", bytes, gzip);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->status, 200) << again->body;
        EXPECT_EQ(json::parse(again->body)["id"], run["id"]);
    }
    json const board = get_json("/api/v1/board?period=week&limit=10");
    ASSERT_EQ(board["runs"].size(), 1u);
    EXPECT_EQ(board["runs"][0], (json{{"rank", 1},
                                      {"id", run["id"]},
                                      {"name", "Léa"},
                                      {"score", expected->score},
                                      {"wave", expected->wave},
                                      {"date", "2026-12-16T10:00:00Z"}}));
    // A month later it is on the board of all time only.
    m_now += 31LL * 24 * 3'600'000;
    // The clock now stands at 2027-01-16, whose month began on 2027-01-01, after the run was sent.
    EXPECT_TRUE(get_json("/api/v1/board?period=month")["runs"].empty());
    EXPECT_EQ(get_json("/api/v1/runs/" + run["id"].dump())["ranks"],
              (json{{"all", 1}, {"month", nullptr}, {"week", nullptr}, {"day", nullptr}}));

    auto const download = client().Get("/api/v1/runs/" + run["id"].dump() + "/replay");
    ASSERT_TRUE(download);
    EXPECT_EQ(download->body, bytes);
    EXPECT_EQ(download->get_header_value("Content-Disposition"),
              "attachment; filename=\"" + run_file_name(run["id"]) + "\"");

    for (std::string const page : {"/board", "/"}) {
        auto const shown = client().Get(page);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->get_header_value("Content-Type"), "text/html; charset=utf-8");
        EXPECT_NE(shown->body.find("<td>Léa</td>"), std::string::npos) << shown->body;
        EXPECT_NE(
            shown->body.find("href=\"/api/v1/runs/" + run["id"].dump() + "/replay\" download>Télécharger"),
            std::string::npos);
    }
}

TEST_F(BoardApi, cut_and_altered_files_get_the_reason_verify_gives_and_are_never_ranked) {
    start(options());
    std::string const bytes = testing::read_text(real_run_path);
    std::size_t const end_line = bytes.rfind("end ");
    // Finds the start of the last frame line. In the short replay of the last case below, "end "
    // is at 28 and the search back from 26 finds the line break at 22, so the frame starts at 23.
    // The altered file then replaces everything from there to the end line.
    std::size_t const last_frame = bytes.rfind("\nf ", end_line - 2) + 1;
    struct Case {
        char const* name;
        std::string bytes;
    };
    Case const cases[] = {
        {"cut", bytes.substr(0, end_line)},
        {"cut mid-line", bytes.substr(0, bytes.size() / 2)},
        {"end count changed", bytes.substr(0, end_line) + "end 7000\n"},
        {"letter in a frame", bytes.substr(0, last_frame) + "f 1x\n" + bytes.substr(end_line)},
        {"other version", "vorlix-replay 99" + bytes.substr(bytes.find('\n'))},
        {"another program's file", "\x89PNG\r\n\x1a\n"},
        {"kept game not lost at its end", bytes.substr(0, end_line) + "game 0\n" + bytes.substr(end_line)},
        {"no game lost", "vorlix-replay 2\nseed 1\nf 16\nend 1\n"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const result = submit("Max", c.bytes);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 422) << result->body;
        json const refused = json::parse(result->body);
        std::string const reason = refused["error"];
        // The names are compared as strings, since two char pointers would compare addresses. This
        // one reason is spelled out here instead of being taken from verify_reason().
        if (std::string(c.name) == "no game lost")
            EXPECT_EQ(reason, "Cannot verify " + run_file_name(refused["id"]) + ": no game is lost in it");
        else
            EXPECT_EQ(reason, verify_reason(c.bytes, refused["id"]));
        // A refused run keeps its id and can still be looked up; it is only kept off the board.
        EXPECT_EQ(get_json("/api/v1/runs/" + refused["id"].dump())["state"], "rejected");
    }
    EXPECT_TRUE(get_json("/api/v1/board")["runs"].empty());
}

TEST_F(BoardApi, bad_names_bodies_too_large_and_bad_queries_are_refused_before_any_work) {
    ServerOptions small = options();
    small.max_body = 64 * 1024;
    start(small);
    for (std::string const name : {"", "   ", "<b>", "123456789012345678901", "a\nb"}) {
        auto const result = submit(name, "vorlix-replay 2\n");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 400) << name;
    }
    auto const no_name = client().Post("/api/v1/runs", "x", "application/octet-stream");
    ASSERT_TRUE(no_name);
    EXPECT_EQ(no_name->status, 400);
    // Too large as sent, and too large once unpacked however small it was sent.
    for (bool const gzip : {false, true}) {
        // 65,537 equal characters are one byte over the limit, and shrink to far less than it when
        // packed.
        auto const result = submit("Léa", std::string(small.max_body + 1, '0'), gzip);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 413) << gzip;
    }
    for (std::string const query :
         {"period=year", "limit=0", "limit=101", "limit=x", "offset=-1", "offset=1e3"})
        get_json("/api/v1/board?" + query, 400);
    get_json("/api/v1/runs/1", 404);
    // This number does not fit in 64 bits, and must read as an unknown run rather than an error.
    get_json("/api/v1/runs/99999999999999999999", 404);
    EXPECT_EQ(client().Get("/api/v1/runs/1/replay")->status, 404);
    // Run 1 would exist had one of the refused submissions reached the store.
    EXPECT_TRUE(m_store.board(Period::All, m_now, 10, 0).empty());
    EXPECT_EQ(m_store.run(1), std::nullopt);
}

TEST_F(BoardApi, an_address_past_its_submissions_a_minute_is_told_when_to_come_back) {
    ServerOptions limited = options();
    limited.max_per_minute = 2;
    start(limited);
    // Even a submission refused for its name uses up one of the two places.
    EXPECT_EQ(submit("", "x")->status, 400);
    m_now += 20'000;
    EXPECT_EQ(submit("", "x")->status, 400);
    // The places were taken at 0 s and 20 s. The first comes free at 60 s, so at 20 s the wait is
    // 40 s.
    auto const refused = submit("", "x");
    EXPECT_EQ(refused->status, 429);
    EXPECT_EQ(refused->get_header_value("Retry-After"), "40");
    // Reading is never limited.
    get_json("/api/v1/board");
    m_now += 40'000;
    // At 60 s one place is free, which shows that the 429 took none. This submission fills it, and
    // the one from 20 s still counts, so the next is refused: the minute slides rather than
    // starting afresh.
    EXPECT_EQ(submit("", "x")->status, 400);
    EXPECT_EQ(submit("", "x")->status, 429);

    // One line per request, the name sent never in it.
    std::rewind(m_log);
    std::string log(65536, '\0');
    log.resize(std::fread(log.data(), 1, log.size(), m_log));
    // Five submissions and one read of the board make six lines.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 6);
    EXPECT_NE(log.find("127.0.0.1 POST /api/v1/runs 429 "), std::string::npos) << log;
}

TEST_F(BoardApi, a_second_board_cannot_take_a_port_in_use) {
    start(options());
    ServerOptions same = options();
    same.port = m_port;
    // Shares the store with the first board, so the port is the only thing in dispute.
    Server second(m_store, same);
    try {
        second.bind();
        ADD_FAILURE() << "two boards share port " << m_port;
    } catch (std::runtime_error const& error) {
        EXPECT_EQ(std::string(error.what()), "cannot listen on 127.0.0.1:" + std::to_string(m_port));
    }
}

TEST_F(BoardApi, a_run_that_kills_its_worker_is_tried_once_more_then_refused_with_its_reason) {
    // The marker file carries the state between the two shells. The first finds none, creates it
    // and kills itself; the second finds it and becomes the real program through exec. The word
    // "worker" fills $0, so that the arguments the board adds all arrive in "$@".
    auto const marker = m_folder.path() / "died-once";
    ServerOptions dying = options();
    // Dies the first time, plays as the real worker the next.
    dying.worker_command = {"/bin/sh", "-c",
                            "if [ -e '" + marker.string() +
                                "' ]; then exec '" VORLIX_BOARD_PROGRAM "' \"$@\"; fi; touch '" +
                                marker.string() + "'; kill -KILL $$",
                            "worker"};
    start(dying);
    // The file is readable but holds no lost game, so this reason can only come from the second,
    // real worker.
    auto const retried = submit("Léa", "vorlix-replay 2\nseed 1\nf 16\nend 1\n");
    EXPECT_EQ(retried->status, 422);
    EXPECT_EQ(json::parse(retried->body)["error"],
              "Cannot verify vorlix-run-1.replay: no game is lost in it");
    EXPECT_EQ(m_store.run(1)->attempts, 2);
}

TEST_F(BoardApi, a_run_that_kills_its_worker_twice_is_refused_and_never_ranked) {
    ServerOptions dying = options();
    dying.worker_command = {"/bin/sh", "-c", "kill -KILL $$", "worker"};
    start(dying);
    // This replay is accepted in the first test, so here only the deaths of the worker can get it
    // refused.
    auto const result = submit("Léa", testing::read_text(real_run_path));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 422);
    EXPECT_EQ(
        json::parse(result->body)["error"],
        "Cannot verify vorlix-run-1.replay: its worker was killed (CPU time or wall-clock limit), twice");
    // Two attempts are the limit: no third worker is started.
    EXPECT_EQ(m_store.run(1)->attempts, 2);
    EXPECT_TRUE(get_json("/api/v1/board")["runs"].empty());
}

} // namespace
} // namespace vorlix::board
