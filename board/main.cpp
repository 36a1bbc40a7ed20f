// vorlix-board: the score board's program, and its workers (`vorlix-board --worker`).

#include "board/options.h"
#include "board/server.h"
#include "board/store.h"
#include "board/worker.h"
#include "engine/core/app_name.h"
#include "game/identity.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#ifndef VORLIX_VERSION
#error "The build gives the project's version in VORLIX_VERSION."
#endif

namespace {

int problem(std::string const& message, int status) {
    std::fputs(("vorlix-board: " + message + "\n").c_str(), stderr);
    return status;
}

int work(std::vector<std::string> const& arguments) {
    std::string name;
    std::string why;
    auto const limits = vorlix::board::parse_worker_arguments(arguments, name, why);
    if (!limits)
        return problem(why, 2);
    vorlix::board::apply_worker_limits(*limits);
    // A worker never opens a window nor a sound device.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return vorlix::board::run_worker(name, *limits, stdin, stdout);
}

} // namespace

int main(int argc, char** argv) {
    // Replays are marked with the game's name, and read under it.
    vorlix::set_app_name(vorlix::game_name);
    std::vector<std::string> const arguments(argv + 1, argv + argc);
    if (!arguments.empty() && arguments[0] == "--worker")
        return work(arguments);

    auto const parsed = vorlix::board::parse_board_options(
        {const_cast<char const* const*>(argv + 1), static_cast<std::size_t>(argc - 1)});
    if (!parsed.options)
        return problem(parsed.problem + " (see vorlix-board --help)", 2);
    auto options = *parsed.options;
    if (options.mode == vorlix::board::BoardOptions::Mode::Help) {
        std::fputs(std::string(vorlix::board::board_usage()).c_str(), stdout);
        return 0;
    }
    if (options.mode == vorlix::board::BoardOptions::Mode::Version) {
        std::fputs("vorlix-board " VORLIX_VERSION "\n", stdout);
        return 0;
    }
    auto const database = options.database ? options.database : vorlix::board::default_database();
    if (!database)
        return problem("no place for the database: set XDG_DATA_HOME or HOME, or give --database sqlite:FILE",
                       2);
    options.server.worker_command = {"/proc/self/exe"};

    // SIGINT and SIGTERM end the serving, waited for by a thread of their own.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    try {
        vorlix::board::Store store(*database);
        vorlix::board::Server server(store, options.server);
        int const port = server.bind();
        std::printf("vorlix-board: serving on http://%s:%d/ with %s\n", options.server.host.c_str(), port,
                    database->c_str());
        std::fflush(stdout);
        std::thread stopper([&] {
            int signal = 0;
            sigwait(&stops, &signal);
            server.stop();
        });
        server.serve();
        // Served to its end by a signal, or failed: the stopper is woken either way.
        pthread_kill(stopper.native_handle(), SIGTERM);
        stopper.join();
    } catch (std::exception const& error) {
        return problem(error.what(), 1);
    }
    return 0;
}
