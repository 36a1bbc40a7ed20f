#pragma once

// A kept game played again to its score: headless, silent, without a window, writing
// nothing, its game's own lines held back. Both shells use it: the player's program for
// `vorlix --verify`, the score board for every run it is sent. The rules' shared state is
// one per process, so one process verifies one run at a time.

#include "engine/platform/replay/replay.h"
#include "game/listener.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace vorlix {

// What a replay may hold before it is played at all: a file beyond them is refused as
// hostile rather than played. The defaults are far beyond any game a person plays (some
// 46 hours at 60 frames a second; no player's hands make ten thousand events in a frame).
struct VerifyLimits {
    std::size_t max_frames = 10'000'000;
    std::size_t max_events_per_frame = 10'000;
};

// Plays `replay` (called `name` in messages) and gives the last game lost in it, or none.
// Throws FatalError with the one-line reason when a limit is passed ("Cannot verify NAME:
// ...") or when the file keeps a game that is not lost in its last frame.
std::optional<GameResult> play_to_score(Replay replay, std::string const& name,
                                        VerifyLimits const& limits = {});
// The same for a file; a file that is not a whole replay throws Replay::read's FatalError.
std::optional<GameResult> verify_file(std::filesystem::path const& file, VerifyLimits const& limits = {});

// The line `vorlix --verify` prints, without its newline: "score 42 wave 3" or
// "no game lost".
std::string score_line(std::optional<GameResult> const& result);

} // namespace vorlix
