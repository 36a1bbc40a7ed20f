/*
 * Serves the score board over HTTP and has submitted runs replayed by a worker process before they
 * count. A submission is stored as a run, a verifier thread claims it, judges it and writes the
 * verdict to the store, and the request thread, waiting meanwhile, reads it back and answers. The
 * store carries the data between them; the mutex and the two condition variables only carry the
 * wake-ups. Call bind() first, which also starts the verifiers, then serve(), which blocks until
 * stop() is called from another thread.
 */
#include "board/server.h"

#include "board/names.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <sys/socket.h>

namespace vorlix::board {

using nlohmann::json;

// The same name goes into the download header, the worker's arguments and the rejection messages;
// run 42 is vorlix-run-42.replay.
std::string run_file_name(std::int64_t id) {
    return "vorlix-run-" + std::to_string(id) + ".replay";
}

namespace {

// Wall-clock time rather than a steady clock, since the same value dates the runs. It is used only
// when the options bring no clock.
Millis system_now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// dump() throws on a string that is not valid UTF-8, so text from a client has to be checked
// before it gets here; clean_name does this for submitted names.
void send_json(httplib::Response& response, int status, json const& body) {
    response.status = status;
    response.set_content(body.dump(), "application/json; charset=utf-8");
}

void send_error(httplib::Response& response, int status, std::string const& message) {
    send_json(response, status, json{{"error", message}});
}

// A whole number from `low` to `high`, or none.
std::optional<std::int64_t> number_in(std::string const& text, std::int64_t low, std::int64_t high) {
    std::int64_t value = 0;
    // Digits past the 64-bit range come back as an error, and trailing characters leave `end`
    // short of the text's end, so both give none rather than a partial number.
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low ||
        value > high)
        return std::nullopt;
    return value;
}

// What a log line may show of what a client sent: no line breaks, no control characters,
// not too much of it.
std::string loggable(std::string_view text) {
    std::string shown;
    // The cast keeps bytes of 0x80 and above, which a signed char would make negative and turn
    // into '?'. The cut is at 200 bytes, so it may fall inside a UTF-8 character.
    for (char const c : text.substr(0, 200))
        shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    return shown;
}

char const* period_label(Period period) {
    // No default case, so a compiler can warn when a Period is added without a label.
    switch (period) {
    case Period::All:
        return "Depuis toujours";
    case Period::Month:
        return "Ce mois-ci";
    case Period::Week:
        return "Cette semaine";
    case Period::Day:
        return "Aujourd’hui";
    }
    return "";
}

} // namespace

// What the HTTP threads and the verifier threads share. Both hold its address, so it must stay in
// place while they run; Server keeps it behind a unique_ptr.
struct Server::Impl {
    Store& store;
    ServerOptions options;
    httplib::Server http;
    // Atomic because verify_loop reads it without the mutex.
    std::atomic<bool> stopping = false;
    std::vector<std::thread> verifiers;

    // Wakes the verifiers when a run is queued, and the submissions waiting when a verdict
    // comes.
    std::mutex mutex;
    std::condition_variable queued;
    std::condition_variable judged;

    // The submissions of the last minute, by address.
    std::mutex rate_mutex;
    // Times in each queue are oldest first, which lets expiry work from the front alone.
    std::map<std::string, std::deque<Millis>> recent;

    // The clock is settled before any handler can run. routes() throws when the site folder cannot
    // be mounted, so construction fails rather than leaving a server without its site.
    Impl(Store& store, ServerOptions options_given) : store(store), options(std::move(options_given)) {
        if (!options.clock)
            options.clock = system_now;
        routes();
    }

    Millis now() const { return options.clock(); }

    // None when the address may submit now; otherwise the seconds to wait.
    std::optional<int> rate_limited(std::string const& address) {
        // Zero or less switches the limit off, before the lock is taken or any history kept.
        if (options.max_per_minute <= 0)
            return std::nullopt;
        std::lock_guard const lock(rate_mutex);
        Millis const at = now();
        // An idle address's history is forgotten, so that many addresses cost no memory.
        for (auto it = recent.begin(); it != recent.end();) {
            // A time exactly 60 000 ms old has already expired, so those left are younger than a
            // minute.
            while (!it->second.empty() && it->second.front() <= at - 60'000)
                it->second.pop_front();
            it = it->second.empty() ? recent.erase(it) : std::next(it);
        }
        auto& times = recent[address];
        if (static_cast<int>(times.size()) >= options.max_per_minute) {
            // Seconds are rounded up so that a client waiting that long is not refused for a
            // fraction: with the oldest at 10 000 and now at 45 500, 24 500 ms remain and the
            // answer is 25. Refused attempts are not recorded, so retrying does not lengthen the
            // wait.
            Millis const wait = times.front() + 60'000 - at;
            return static_cast<int>(std::max<Millis>(1, (wait + 999) / 1000));
        }
        // Counted before the name and body are looked at, so a submission refused later for those
        // still uses up one.
        times.push_back(at);
        return std::nullopt;
    }

    json ranks(std::int64_t id) {
        json ranks = json::object();
        // One instant for all periods, so the ranks belong to the same moment. A period without a
        // rank keeps its key, with null.
        Millis const at = now();
        for (Period const period : all_periods) {
            auto const rank = store.rank(id, period, at);
            ranks[std::string(period_name(period))] = rank ? json(*rank) : json(nullptr);
        }
        return ranks;
    }

    json describe(RunRecord const& run) {
        json body{{"id", run.id},
                  {"name", run.name},
                  {"date", utc_text(run.received)},
                  {"state", std::string(state_name(run.state))},
                  {"replay", "/api/v1/runs/" + std::to_string(run.id) + "/replay"}};
        // Score and wave are dereferenced unchecked, so the store must have set both whenever a
        // run is in this state.
        if (run.state == RunState::Accepted) {
            body["score"] = *run.score;
            body["wave"] = *run.wave;
            body["ranks"] = ranks(run.id);
        }
        if (run.reason)
            body["reason"] = *run.reason;
        return body;
    }

    // The checks go from cheap to costly: rate, name, then body. Once the run is stored, the
    // answer depends on the state it reaches within verdict_wait: 201 or 200 when accepted (201 if
    // the store calls it fresh), 422 when rejected, 202 when still undecided.
    void submit(httplib::Request const& request, httplib::Response& response,
                httplib::ContentReader const& content_reader) {
        if (auto const wait = rate_limited(request.remote_addr)) {
            response.set_header("Retry-After", std::to_string(*wait));
            send_error(response, 429,
                       "too many submissions from this address; try again in " + std::to_string(*wait) +
                           " s");
            return;
        }
        auto const name = clean_name(request.get_param_value("name"));
        if (!name) {
            send_error(response, 400,
                       "a name is 1 to 20 letters, digits, spaces, '-', '_' or '.' (?name=NAME)");
            return;
        }
        std::string body;
        // As sent, then as unpacked: a small packed body may unpack to anything.
        bool too_large = request.get_header_value<std::uint64_t>("Content-Length") > options.max_body;
        // A declared length over the limit skips the reading altogether. Otherwise the callback
        // counts what arrives, and a body of exactly max_body bytes passes.
        bool const read = !too_large && content_reader([&](char const* data, std::size_t length) {
            if (body.size() + length > options.max_body) {
                too_large = true;
                return false;
            }
            body.append(data, length);
            return true;
        });
        // Tested before `read`, which is false in this case too: the flag tells a body stopped for
        // its size from one that failed to arrive.
        if (too_large) {
            send_error(response, 413,
                       "a run's file is at most " + std::to_string(options.max_body) + " bytes");
            return;
        }
        if (!read) {
            send_error(response, 400, "the body could not be read");
            return;
        }
        auto const submitted = store.submit(*name, request.remote_addr, body, now());
        // No lock is held here: an idle verifier that misses this wake-up claims again after at
        // most about a second.
        queued.notify_all();
        std::optional<RunRecord> run;
        {
            std::unique_lock lock(mutex);
            // The predicate is tested once before any waiting, so a run already judged is answered
            // at once. It reads the store anew at each wake-up because `judged` is raised for any
            // run, not just this one. `run` keeps the last record read, also when the wait times
            // out or the server stops.
            judged.wait_for(lock, options.verdict_wait, [&] {
                run = store.run(submitted.id);
                return stopping ||
                       (run && (run->state == RunState::Accepted || run->state == RunState::Rejected));
            });
        }
        if (!run) {
            send_error(response, 500, "the run was lost");
            return;
        }
        if (run->state == RunState::Rejected) {
            send_json(response, 422, json{{"id", run->id}, {"error", *run->reason}});
            return;
        }
        if (run->state != RunState::Accepted) {
            send_json(response, 202, describe(*run));
            return;
        }
        send_json(response, submitted.fresh ? 201 : 200, describe(*run));
    }

    void board(httplib::Request const& request, httplib::Response& response) {
        std::string const period_text =
            request.has_param("period") ? request.get_param_value("period") : "all";
        auto const period = parse_period(period_text);
        // Absent parameters take the defaults, while present ones that do not parse give none and
        // so a 400. The upper bounds also keep the casts to int below lossless.
        auto const limit = request.has_param("limit") ? number_in(request.get_param_value("limit"), 1, 100)
                                                      : std::optional<std::int64_t>(50);
        auto const offset = request.has_param("offset")
                                ? number_in(request.get_param_value("offset"), 0, 10'000'000)
                                : std::optional<std::int64_t>(0);
        if (!period || !limit || !offset) {
            send_error(response, 400,
                       "period is all, month, week or day; limit 1 to 100; offset 0 to 10000000");
            return;
        }
        json rows = json::array();
        for (auto const& row :
             store.board(*period, now(), static_cast<int>(*limit), static_cast<int>(*offset)))
            rows.push_back(json{{"rank", row.rank},
                                {"id", row.id},
                                {"name", row.name},
                                {"score", row.score},
                                {"wave", row.wave},
                                {"date", utc_text(row.received)}});
        send_json(response, 200,
                  json{{"period", std::string(period_name(*period))},
                       {"limit", *limit},
                       {"offset", *offset},
                       {"runs", rows}});
    }

    std::optional<std::int64_t> run_id(httplib::Request const& request) {
        // The route lets 19 digits through, and 19 nines exceed the 64-bit maximum; such an id,
        // like 0, gives none, which the callers answer with 404.
        return number_in(request.matches[1].str(), 1, std::numeric_limits<std::int64_t>::max());
    }

    void run(httplib::Request const& request, httplib::Response& response) {
        auto const id = run_id(request);
        auto const found = id ? store.run(*id) : std::nullopt;
        if (!found) {
            send_error(response, 404, "no such run");
            return;
        }
        send_json(response, 200, describe(*found));
    }

    void replay(httplib::Request const& request, httplib::Response& response) {
        auto const id = run_id(request);
        auto const bytes = id ? store.replay(*id) : std::nullopt;
        if (!bytes) {
            send_error(response, 404, "no such run");
            return;
        }
        response.set_header("Content-Disposition", "attachment; filename=\"" + run_file_name(*id) + "\"");
        response.set_content(*bytes, "application/octet-stream");
    }

    void page(httplib::Request const& request, httplib::Response& response) {
        // Unlike the JSON board, a period that does not parse falls back to all instead of giving
        // an error.
        auto const period = parse_period(request.get_param_value("period")).value_or(Period::All);
        std::string html = "<!doctype html>\n<html lang=\"fr\"><head><meta charset=\"utf-8\">"
                           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                           "<title>Vorlix : meilleurs scores</title><style>"
                           "body{font-family:sans-serif;margin:0 auto;max-width:48em;padding:0.5em}"
                           "table{border-collapse:collapse;width:100%}"
                           "th,td{padding:0.3em;text-align:left;border-bottom:1px solid #ccc}"
                           "td.n{text-align:right}nav a,nav strong{margin-right:0.8em;white-space:nowrap}"
                           // A phone has no room for the date: the row keeps what ranks.
                           "@media (max-width:30em){.d{display:none}}"
                           "</style></head><body><h1>Vorlix : meilleurs scores</h1>"
                           "<p>Chaque partie est rejouée par le serveur : le score affiché est celui qu’il a "
                           "calculé.</p><nav>";
        for (Period const each : all_periods) {
            if (each == period)
                html += std::string("<strong>") + period_label(each) + "</strong> ";
            else
                html += std::string("<a href=\"/board?period=") + std::string(period_name(each)) + "\">" +
                        period_label(each) + "</a> ";
        }
        html += "</nav>";
        auto const rows = store.board(period, now(), 100, 0);
        if (rows.empty()) {
            html += "<p>Aucune partie pour l’instant.</p>";
        } else {
            html += "<table><thead><tr><th>Rang</th><th>Nom</th><th>Score</th><th>Vague</th><th "
                    "class=\"d\">Date (UTC)</th>"
                    "<th></th></tr></thead><tbody>";
            for (auto const& row : rows) {
                std::string const date = utc_text(row.received);
                // The name is the one field that players write, hence the one escaped. The date is
                // cut by position: a text such as 2031-05-06T07:08:09 is shown as 2031-05-06
                // 07:08, so a change in what utc_text gives must be followed here.
                html += "<tr><td class=\"n\">" + std::to_string(row.rank) + "</td><td>" +
                        escape_html(row.name) + "</td><td class=\"n\">" + std::to_string(row.score) +
                        "</td><td class=\"n\">" + std::to_string(row.wave) + "</td><td class=\"d\">" +
                        date.substr(0, 10) + " " + date.substr(11, 5) + "</td><td><a href=\"/api/v1/runs/" +
                        std::to_string(row.id) + "/replay\" download>Télécharger</a></td></tr>";
            }
            html += "</tbody></table>";
        }
        html += "</body></html>\n";
        response.set_content(html, "text/html; charset=utf-8");
    }

    void routes() {
        // The library's default also sets SO_REUSEPORT, which would let a second board take
        // the same port and half the requests: only SO_REUSEADDR, for a quick restart.
        http.set_socket_options([](socket_t socket) {
            int const yes = 1;
            setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        http.set_payload_max_length(options.max_body);
        http.set_read_timeout(std::chrono::seconds(10));
        http.set_write_timeout(std::chrono::seconds(10));
        http.set_keep_alive_max_count(20);
        // A submission holds one of these eight threads while it waits for its verdict, so the
        // pool's size and verdict_wait have to be weighed together.
        http.new_task_queue = [] { return new httplib::ThreadPool(8); };
        // Taking a ContentReader makes the library hand over the request before its body is read,
        // which lets submit() refuse on the rate, the name or the declared length first.
        http.Post("/api/v1/runs", [this](httplib::Request const& request, httplib::Response& response,
                                         httplib::ContentReader const& content_reader) {
            submit(request, response, content_reader);
        });
        http.Get("/api/v1/board", [this](auto const& request, auto& response) { board(request, response); });
        http.Get(R"(/api/v1/runs/([0-9]{1,19}))",
                 [this](auto const& request, auto& response) { run(request, response); });
        http.Get(R"(/api/v1/runs/([0-9]{1,19})/replay)",
                 [this](auto const& request, auto& response) { replay(request, response); });
        http.Get("/board", [this](auto const& request, auto& response) { page(request, response); });
        // Only without a site folder does / show the board's page; /board shows it in both cases.
        if (options.site) {
            if (!http.set_mount_point("/", options.site->string()))
                throw std::runtime_error("cannot serve the site " + options.site->string() +
                                         ": no such folder");
        } else {
            http.Get("/", [this](auto const& request, auto& response) { page(request, response); });
        }
        // The client gets a fixed message whatever was thrown.
        http.set_exception_handler([](auto const&, auto& response, std::exception_ptr) {
            send_error(response, 500, "the board failed on this request");
        });
        // Fills in only answers without a body, so the messages that send_error has already set
        // are kept.
        http.set_error_handler([](auto const&, httplib::Response& response) {
            if (response.body.empty())
                send_error(response, response.status, "HTTP status " + std::to_string(response.status));
        });
        http.set_logger([this](httplib::Request const& request, httplib::Response const& response) {
            std::string const line = loggable(request.remote_addr) + " " + loggable(request.method) + " " +
                                     loggable(request.path) + " " + std::to_string(response.status) + " " +
                                     std::to_string(response.body.size()) + "\n";
            // One fputs for the finished line, so that lines from several pool threads do not mix.
            std::fputs(line.c_str(), options.log);
            std::fflush(options.log);
        });
    }

    void verify_loop() {
        while (!stopping) {
            std::optional<Job> job;
            try {
                job = store.claim();
            } catch (std::exception const& error) {
                // Caught here because an exception leaving a thread would end the process. `job`
                // stays empty, so the loop waits as if idle and then tries again.
                std::fputs(("vorlix-board: " + std::string(error.what()) + "\n").c_str(), stderr);
            }
            if (!job) {
                std::unique_lock lock(mutex);
                // Runs queued by another board on the same database are found within a second.
                queued.wait_for(lock, std::chrono::seconds(1));
                continue;
            }
            judge(*job);
            // The mutex is taken only after judging: held during it, it would block the waiting
            // submissions. Notifying without it could slip between a submission's check of the
            // store and its sleep, and the verdict would go unnoticed until the timeout.
            std::lock_guard const lock(mutex);
            judged.notify_all();
        }
    }

    void judge(Job const& job) {
        std::string const name = run_file_name(job.id);
        std::vector<std::string> command = options.worker_command;
        for (auto& argument : worker_arguments(name, options.limits))
            command.push_back(std::move(argument));
        // A worker gets three times its CPU time in wall-clock time, for a busy machine.
        auto const wall = std::chrono::milliseconds(options.limits.cpu_seconds * 3000 + 5000);
        // With cpu_seconds at 10, the limit is 10 * 3000 + 5000 = 35 000 ms; the fixed 5 seconds
        // matter most when the CPU limit is small.
        Verdict const verdict = verify_in_worker(command, job.replay, wall);
        try {
            switch (verdict.kind) {
            case Verdict::Kind::Played:
                if (verdict.result)
                    store.accept(job.id, verdict.result->score, verdict.result->wave, now());
                else
                    store.reject(job.id, "Cannot verify " + name + ": no game is lost in it", now());
                break;
            case Verdict::Kind::Refused:
                store.reject(job.id, verdict.reason, now());
                break;
            case Verdict::Kind::Died:
                // Once may be the machine's fault; twice is the file's.
                if (job.attempts >= 2)
                    store.reject(job.id, "Cannot verify " + name + ": " + verdict.reason + ", twice", now());
                else
                    store.requeue(job.id);
                break;
            }
        } catch (std::exception const& error) {
            // Logged and dropped, so the verifier goes on to its next run.
            std::fputs(("vorlix-board: " + std::string(error.what()) + "\n").c_str(), stderr);
        }
    }
};

Server::Server(Store& store, ServerOptions options)
    : m_impl(std::make_unique<Impl>(store, std::move(options))) {}

Server::~Server() {
    stop();
}

// Port 0 asks for any free port, and the return value is the one obtained. Both ways of binding
// report failure as a negative port, turned into an exception before any thread exists.
int Server::bind() {
    Impl& impl = *m_impl;
    int const port =
        impl.options.port == 0
            ? impl.http.bind_to_any_port(impl.options.host)
            : (impl.http.bind_to_port(impl.options.host, impl.options.port) ? impl.options.port : -1);
    if (port < 0)
        throw std::runtime_error("cannot listen on " + impl.options.host + ":" +
                                 std::to_string(impl.options.port));
    // Placed after the port is won and before the threads start: recovery cannot overlap a claim
    // by this server, and a failed bind leaves the store untouched.
    impl.store.recover();
    // At least one verifier runs, even with the option at 0, or this server would judge none of
    // its queued runs.
    for (int i = 0; i < std::max(1, impl.options.verifiers); ++i)
        impl.verifiers.emplace_back([&impl] { impl.verify_loop(); });
    return port;
}

// Blocks the caller until stop() ends the listening; bind() must have succeeded first.
void Server::serve() {
    m_impl->http.listen_after_bind();
}

void Server::stop() {
    Impl& impl = *m_impl;
    {
        // The flag is set under the mutex so that a submission cannot test it, find it false and
        // then sleep past the wake-up. Submissions released here answer with the state their run
        // has reached.
        std::lock_guard const lock(impl.mutex);
        impl.stopping = true;
        impl.queued.notify_all();
        impl.judged.notify_all();
    }
    impl.http.stop();
    // Joining waits for a judgement in progress to finish. A verifier must not call stop(), since
    // it would be joining itself.
    for (auto& verifier : impl.verifiers)
        if (verifier.joinable())
            verifier.join();
    // Emptied so that the destructor's call after an explicit stop() has nothing left to join.
    impl.verifiers.clear();
}

} // namespace vorlix::board
