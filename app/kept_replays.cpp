/*
 * Records a run frame by frame in one hidden file and copies it out for each lost game.
 * game_lost() only chooses the name; the frame() call that ends the same frame writes its line and
 * then makes the copy. A failure to record ends in stop(), which leaves m_stream at -1 so that
 * later calls do nothing, while a failed copy is only reported and recording goes on. File names
 * carry the process id, which tells a later run whose leftovers it may remove.
 */
#include "app/kept_replays.h"

#include "engine/core/log.h"
#include "engine/core/whole_number.h"
#include "engine/platform/host.h"
#include "engine/platform/replay/replay.h"
#include "engine/storage/places.h"
#include "engine/storage/whole_file.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <tuple>
#include <unistd.h>

namespace vorlix {

namespace fs = std::filesystem;

namespace {

// Far beyond any run a player plays (a frame's line is a few bytes); a longer run's games
// are not kept.
constexpr std::size_t max_run_bytes = 256u * 1024 * 1024;
constexpr std::string_view extension = ".replay";
constexpr std::string_view run_prefix = ".run-";

// Games kept in one process, so that two lost in the same second get two names.
unsigned s_games_named = 0;

// Signal 0 delivers nothing and only checks the process. Another error, such as EPERM for another
// user's process, means it exists, so it does not count as gone.
bool gone(int process) {
    return ::kill(process, 0) != 0 && errno == ESRCH;
}

// The lower bound of 1 matters to gone(): kill() takes 0 and negative numbers as process groups.
std::optional<int> process_id(std::string_view text) {
    return parse_whole_number(text, 1, std::numeric_limits<int>::max());
}

// What orders kept games: their stamp, then their process and count as numbers.
struct GameOrder {
    std::string stamp;
    long long process = 0;
    long long count = 0;

    bool operator<(GameOrder const& other) const {
        // Compared as numbers, count 9 comes before 10; as text it would come after.
        return std::tie(stamp, process, count) < std::tie(other.stamp, other.process, other.count);
    }
};

std::optional<GameOrder> game_order(std::string_view name) {
    // 15 characters of stamp and a dash make the 16, so the fixed positions read below are inside
    // the name.
    if (name.size() < 16 + extension.size() || !name.ends_with(extension))
        return std::nullopt;
    std::string_view const stamp = name.substr(0, 15);
    for (std::size_t i = 0; i < stamp.size(); ++i)
        if (i == 8 ? stamp[i] != '-' : stamp[i] < '0' || stamp[i] > '9')
            return std::nullopt;
    if (name[15] != '-')
        return std::nullopt;
    // What stands between the stamp's dash and the extension, such as "812-3" for process 812 and
    // its third game.
    std::string_view const rest = name.substr(16, name.size() - 16 - extension.size());
    std::size_t const dash = rest.find('-');
    if (dash == rest.npos)
        return std::nullopt;
    auto const process = process_id(rest.substr(0, dash));
    auto const count = parse_whole_number(rest.substr(dash + 1), 1, std::numeric_limits<int>::max());
    if (!process || !count)
        return std::nullopt;
    return GameOrder{std::string(stamp), *process, *count};
}

// The writer of a hidden file a run left: ".run-PID.replay", or a kept game's temporary
// file ".NAME.tmp-PID-N".
std::optional<int> left_by(std::string_view name) {
    if (name.starts_with(run_prefix) && name.ends_with(extension))
        return process_id(name.substr(run_prefix.size(), name.size() - run_prefix.size() - extension.size()));
    // The part between the leading dot and ".tmp-" must itself be a kept game's name, so other
    // programs' temporary files are left alone.
    std::size_t const tmp = name.find(".tmp-");
    if (!name.starts_with(".") || tmp == name.npos || !game_order(name.substr(1, tmp - 1)))
        return std::nullopt;
    // Skips the five characters of ".tmp-" and reads up to the next dash: ".tmp-812-2" gives 812.
    std::string_view const rest = name.substr(tmp + 5);
    return process_id(rest.substr(0, rest.find('-')));
}

std::string stamp_now() {
    std::time_t const now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

} // namespace

bool KeptReplays::is_kept_game(std::string_view name) {
    return game_order(name).has_value();
}

std::vector<std::string> KeptReplays::kept_games(fs::path const& folder) {
    std::vector<std::pair<GameOrder, std::string>> found;
    std::error_code error;
    // The error_code forms do not throw: a folder that cannot be opened gives an empty list.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        // The order holds its own copy of the stamp, so the name can be moved away beside it.
        if (auto order = game_order(name))
            found.emplace_back(std::move(*order), std::move(name));
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (auto& [order, name] : found)
        names.push_back(std::move(name));
    return names;
}

KeptReplays::KeptReplays(fs::path const& data_folder, std::uint64_t seed, std::FILE* err)
    : m_folder(data_folder / folder_name),
      m_run(m_folder / (std::string(run_prefix) + std::to_string(::getpid()) + std::string(extension))),
      m_err(err) {
    if (auto failed = storage::make_folders(m_folder)) {
        // The stream is still -1 here, so stop() only reports and recording() stays false.
        stop(*failed);
        return;
    }
    // What runs killed before left: their own files and kept games never renamed into place.
    std::error_code error;
    for (fs::directory_iterator it(m_folder, error), end; !error && it != end; it.increment(error)) {
        auto const writer = left_by(it->path().filename().string());
        std::error_code ignored;
        if (writer && gone(*writer))
            fs::remove(it->path(), ignored);
    }
    // Process ids come round again, so a leftover file may bear this run's name; O_TRUNC empties
    // it.
    m_stream = ::open(m_run.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (m_stream < 0) {
        stop(std::strerror(errno));
        return;
    }
    write(Replay::header_text(seed));
}

KeptReplays::~KeptReplays() {
    if (m_stream >= 0) {
        ::close(m_stream);
        std::error_code ignored;
        fs::remove(m_run, ignored);
    }
}

void KeptReplays::game_started() {
    // m_frames counts the frames already recorded, so after 300 of them a game built in the next
    // one starts at frame 300, counted from 0.
    m_game_start = m_frames;
}

std::string KeptReplays::game_lost() {
    if (!recording())
        return {};
    // The count goes up even if the copy later fails, so a name is not given twice in one process.
    m_losing = stamp_now() + "-" + std::to_string(::getpid()) + "-" + std::to_string(++s_games_named) +
               std::string(extension);
    return *m_losing;
}

void KeptReplays::frame(std::uint32_t milliseconds, std::span<Event const> events) {
    if (!recording())
        return;
    write(Replay::frame_line(milliseconds, events));
    // Counted before keep_game(), whose closing text must include the frame of the loss. The write
    // above may have stopped the recording, hence the second check below.
    ++m_frames;
    if (m_losing && recording())
        keep_game();
    m_losing.reset();
}

void KeptReplays::keep_game() {
    fs::path const path = m_folder / *m_losing;
    // The run's file is still open for writing, but ::write() keeps no buffer in the process, so
    // reading it by path finds every frame so far.
    storage::FileText run = storage::read_whole_file(m_run, max_run_bytes);
    std::optional<std::string> failed;
    // The closing text goes only into the copy; the run's own file stays open-ended for the games
    // that follow.
    if (run.state == storage::FileText::State::read)
        failed = storage::replace_whole_file(path, run.text + Replay::closing_text(m_frames, m_game_start));
    else if (run.state == storage::FileText::State::too_large)
        failed = "the run is too long to keep";
    else
        failed = run.failure.empty() ? "the run's recording is missing" : run.failure;
    // A page copies its files out, as after any kept file.
    if (!failed)
        host::keep_files();
    // Told once a run for each reason: a full disk is not news at every game.
    if (failed)
        report("cannot keep the game's replay in " + path.string() + ": " + *failed + "; playing on",
               *failed);
}

void KeptReplays::clean_up(std::set<std::string> const& named) {
    std::vector<std::string> games = kept_games(m_folder);
    // A game lost in this frame has no file yet but takes one of the places.
    std::size_t const coming = m_losing && !std::count(games.begin(), games.end(), *m_losing) ? 1 : 0;
    std::size_t const kept = last_kept > coming ? last_kept - coming : 0;
    if (games.size() <= kept)
        return;
    // The list is oldest first, so cutting its tail leaves the ones to remove. With 25 files and
    // one coming, 19 stay and the 6 oldest are left here, of which the named ones are spared.
    games.resize(games.size() - kept);
    for (auto const& name : games) {
        if (named.contains(name))
            continue;
        std::error_code error;
        // A file that is already gone is no error to fs::remove, so nothing is reported for it.
        fs::remove(m_folder / name, error);
        if (error)
            report("cannot remove the old replay " + (m_folder / name).string() + ": " + error.message());
    }
}

void KeptReplays::write(std::string_view text) {
    while (!text.empty()) {
        // One call may take only part of the text, so the loop goes on with the rest; EINTR means
        // nothing was written and the call is repeated.
        ssize_t const written = ::write(m_stream, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return stop(std::strerror(errno));
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

void KeptReplays::stop(std::string const& reason) {
    report("cannot record this run's games in " + m_folder.string() + ": " + reason +
           "; playing on without keeping them");
    if (m_stream >= 0) {
        ::close(m_stream);
        // Makes recording() false and keeps the destructor from closing the descriptor a second
        // time.
        m_stream = -1;
        // What it holds now is no whole run.
        std::error_code ignored;
        fs::remove(m_run, ignored);
    }
}

void KeptReplays::report(std::string const& line, std::string const& key) {
    // insert() tells whether the key is new. keep_game() passes the bare reason as key, because
    // its line holds a path that differs for each game.
    if (m_reported.insert(key.empty() ? line : key).second)
        report_error(line, m_err);
}

} // namespace vorlix
