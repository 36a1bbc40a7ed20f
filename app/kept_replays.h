#pragma once

// Every game the player plays, kept as a replay in <data folder>/replays. A game depends on
// the games of its run before it (the random draws, the entity numbers), so the whole run
// is recorded as it is played, into a hidden file of the run's own (".run-PID.replay"), and
// each game lost is kept in a file of its own: the run's frames up to the end of the frame
// it was lost in, closed whole with the frame it started at (a version 3 replay, see
// engine/platform/replay/replay.h), written beside and renamed into place.
//
// The last `last_kept` games are kept, and every game a best-score row names; the others
// go as new games come. Only files named as this game names its games are ever removed,
// and the run's own file when the run ends (a run killed leaves it, and the next run
// removes it once its process is gone).
//
// Nothing here stops the game: a folder that cannot be written, a full disk or a file that
// cannot be kept is one line on the error stream ("vorlix: ..."), once, and the run plays
// on; a recording that failed stops for the rest of the run.

#include "engine/platform/input_event.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorlix {

class KeptReplays {
public:
    static constexpr std::size_t last_kept = 20;
    static constexpr std::string_view folder_name = "replays";

    // Starts recording the run of `seed` in `data_folder`/replays (made when missing), after
    // removing what killed runs left there.
    KeptReplays(std::filesystem::path const& data_folder, std::uint64_t seed, std::FILE* err);
    // The run's own file goes; its lost games are kept in theirs.
    ~KeptReplays();
    KeptReplays(KeptReplays const&) = delete;
    KeptReplays& operator=(KeptReplays const&) = delete;

    std::filesystem::path const& folder() const { return m_folder; }
    // Whether the run is still being recorded.
    bool recording() const { return m_stream >= 0; }

    // The rules built a new game in the frame being played.
    void game_started();
    // The game started last is lost in the frame being played: the name of the file it is
    // kept in once that frame is recorded, or empty when the run is not being recorded.
    std::string game_lost();
    // Removes the kept games that are neither among the last `last_kept` (the one being
    // kept counted) nor in `named`.
    void clean_up(std::set<std::string> const& named);
    // The end of a frame: records it, then keeps the game lost in it, if one was.
    void frame(std::uint32_t milliseconds, std::span<Event const> events);

    // Whether `name` is one this game gives a kept game (YYYYMMDD-HHMMSS-PID-N.replay).
    static bool is_kept_game(std::string_view name);
    // The kept games in `folder`, oldest first.
    static std::vector<std::string> kept_games(std::filesystem::path const& folder);

private:
    void write(std::string_view text);
    void stop(std::string const& reason);
    void keep_game();
    // Tells `line` unless a line of the same `key` (the line itself when empty) was told.
    void report(std::string const& line, std::string const& key = {});

    std::filesystem::path m_folder;
    std::filesystem::path m_run;
    std::FILE* m_err;
    int m_stream = -1;
    std::uint32_t m_frames = 0;
    std::uint32_t m_game_start = 0;
    // The name the game lost in the frame being played is kept under.
    std::optional<std::string> m_losing;
    std::set<std::string> m_reported;
};

} // namespace vorlix
