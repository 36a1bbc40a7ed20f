#pragma once

// The board's HTTP side: the JSON API under /api/v1/, the page of the boards, the
// browser build when a site is given, and the verifiers that take runs from the queue and
// hand each to a worker process. Every request is hostile until proven otherwise: bodies,
// query values and submissions per address are bounded, names are checked, and the score
// ranked is only ever the one a worker computed.

#include "board/store.h"
#include "board/worker.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorlix::board {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8080;
    // Submissions taken from one address in a minute; 0 for no limit.
    int max_per_minute = 30;
    // A body larger than this, plain or once unpacked, is refused with 413.
    std::size_t max_body = 4 * 1024 * 1024;
    // The browser build, served at / when given.
    std::optional<std::filesystem::path> site;
    // Runs verified at once, each in a worker process of its own.
    int verifiers = 2;
    WorkerLimits limits;
    // The program that verifies, before its --worker arguments.
    std::vector<std::string> worker_command;
    // How long a submission waits for its verdict before it is answered 202.
    std::chrono::milliseconds verdict_wait{120'000};
    // Now, in UTC; the system's clock unless a test gives its own.
    std::function<Millis()> clock;
    // One line per request.
    std::FILE* log = stdout;
};

class Server {
public:
    Server(Store& store, ServerOptions options);
    ~Server();
    Server(Server const&) = delete;
    Server& operator=(Server const&) = delete;

    // Binds the address (port 0: any free one) and starts the verifiers; returns the port.
    // Throws std::runtime_error when the address cannot be bound.
    int bind();
    // Serves until stop().
    void serve();
    // From any thread.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The name a run's file has, in reasons and downloads: "vorlix-run-12.replay".
std::string run_file_name(std::int64_t id);

} // namespace vorlix::board
