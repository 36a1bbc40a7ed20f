#pragma once

// Replays: a run's seed, and for each frame the milliseconds it took and the input events
// taken in it. A versioned, line-based text file, marked with the application's name
// (app_name(), "game" here):
//
//   game-replay 2
//   seed 1234567890
//   f 16
//   f 17 mm 640 360 md 1 640 360 kd 32
//   end 2
//
// One "f" line per frame: its milliseconds, then its events (kd/ku KEY for key presses
// and releases, md/mu BUTTON X Y for mouse presses and releases, mm X Y for moves). The
// closing "end" line gives the number of frames, so a cut file is told from a whole one.
//
// Version 2 files are played with taps counted (a press released in the frame it came in
// counts as held for that frame); version 1 files were recorded before that, and are
// played without, so that they play as they did.
//
// Version 3 adds one optional line just before the end line, "game START": the file keeps
// one game of a run, which starts at frame START (counted from 0) and ends with the last
// frame. The frames before it are the run's games before it, which the kept game depends
// on (the random draws, the entity numbers); a watcher plays them unseen. A file without
// the line is a whole run, as in versions 1 and 2, and plays the same way.

#include "engine/platform/input_event.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vorlix {

struct ReplayFrame {
    std::uint32_t milliseconds = 0;
    std::vector<Event> events;

    bool operator==(ReplayFrame const&) const;
};

struct Replay {
    // The version written; every version from 1 to this one is read.
    static constexpr int version = 3;
    static constexpr int first_version_with_taps = 2;
    static constexpr int first_version_with_games = 3;
    // Frames and milliseconds beyond these are refused as corrupt rather than believed.
    static constexpr std::uint32_t max_frame_milliseconds = 3'600'000;
    static constexpr int max_coordinate = 1'000'000;

    // The file's own version: how its frames are to be played.
    int file_version = version;
    std::uint64_t seed = 0;
    std::vector<ReplayFrame> frames;
    // The frame where the game the file keeps starts, when it keeps one (version 3 on).
    std::optional<std::uint32_t> game_start;

    bool taps_count() const { return file_version >= first_version_with_taps; }

    // The replay as text, exactly as the writer writes it.
    std::string to_text() const;
    // The first lines of a file, and the line of a frame with the events it keeps (those
    // that change nothing, EventType::Other and the close request, are left out): what a
    // writer streams as a run goes.
    static std::string header_text(std::uint64_t seed);
    static std::string frame_line(std::uint32_t milliseconds, std::span<Event const> events);
    // The lines that close a file of `frames` frames the writer has written so far, keeping
    // the game that starts at `game_start`: what turns a run being recorded into a whole
    // file of one of its games.
    static std::string closing_text(std::size_t frames, std::optional<std::uint32_t> game_start);
    // Throws FatalError "Cannot replay <path>: <problem>" for a missing, unreadable,
    // truncated, corrupt or unknown-version file.
    static Replay read(std::filesystem::path const& path);
    // The same from text already read; `name` is what the message calls it.
    static Replay parse(std::string const& text, std::string const& name);
};

// Writes a replay frame by frame as the run goes, so that whatever ends the run, the file
// holds every frame played; finish() adds the end line.
class ReplayWriter {
public:
    // Throws FatalError "Cannot record to <path>: <reason>" when the file cannot be written.
    ReplayWriter(std::filesystem::path path, std::uint64_t seed);
    ~ReplayWriter();
    ReplayWriter(ReplayWriter const&) = delete;
    ReplayWriter& operator=(ReplayWriter const&) = delete;

    // Events that change nothing (EventType::Other, the close request) are left out.
    void frame(std::uint32_t milliseconds, std::span<Event const> events);
    void finish();
    int frames() const { return m_frames; }
    std::filesystem::path const& path() const { return m_path; }

private:
    void check(char const* doing);

    std::filesystem::path m_path;
    std::ofstream m_out;
    int m_frames = 0;
    bool m_finished = false;
};

} // namespace vorlix
