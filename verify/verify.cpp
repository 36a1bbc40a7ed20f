#include "verify/verify.h"

#include "engine/assets.h"
#include "engine/core/app_name.h"
#include "engine/core/contract.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/fonts.h"
#include "engine/game.h"
#include "engine/platform/replay/replay_platform.h"
#include "engine/platform/scripted/scripted_platform.h"
#include "engine/systems/world.h"
#include "game/identity.h"
#include "game/powerup_menu.h"
#include "game/vorlix.h"

#include <memory>
#include <utility>

namespace vorlix {

namespace {

// The last game lost in a run, as the rules tell it.
class LastGameLost final : public GameListener {
public:
    std::optional<GameResult> result;
    // Lost in the frame being played.
    bool fresh = false;
    void game_lost(GameResult const& lost) override {
        result = lost;
        fresh = true;
    }
};

// The rules' shared state and the entity numbering as a program starts, when made and
// again when let go of, so that a run played before or after starts clean.
struct FreshState {
    FreshState() { reset(); }
    ~FreshState() { reset(); }
    FreshState(FreshState const&) = delete;
    FreshState& operator=(FreshState const&) = delete;
    static void reset() {
        reset_game_state();
        Entity::next_id = 0;
    }
};

void check_limits(Replay const& replay, std::string const& name, VerifyLimits const& limits) {
    if (replay.frames.size() > limits.max_frames)
        throw FatalError("Cannot verify " + name + ": " + std::to_string(replay.frames.size()) +
                         " frames, more than the " + std::to_string(limits.max_frames) + " a run may have");
    for (std::size_t i = 0; i < replay.frames.size(); ++i)
        if (replay.frames[i].events.size() > limits.max_events_per_frame)
            throw FatalError("Cannot verify " + name + ": frame " + std::to_string(i) + " has " +
                             std::to_string(replay.frames[i].events.size()) + " events, more than the " +
                             std::to_string(limits.max_events_per_frame) + " a frame may have");
}

} // namespace

std::optional<GameResult> play_to_score(Replay replay, std::string const& name, VerifyLimits const& limits) {
    set_app_name(game_name);
    check_limits(replay, name, limits);
    assets::assets_location();
    std::optional<std::uint32_t> const game_start = replay.game_start;
    std::size_t const frames = replay.frames.size();
    std::uint64_t const seed = replay.seed;
    auto platform =
        std::make_unique<ReplayPlatform>(std::make_unique<ScriptedPlatform>(), std::move(replay), false);
    ReplayPlatform& played = *platform;
    LastGameLost last;
    std::optional<int> lost_at;
    {
        LogCapture quiet;
        // Made in the order a run needs them, let go of in the reverse order.
        FreshState const fresh;
        fonts::FontModule const fonts;
        PowerupMenu::ClassConstants const shop_constants;
        Game game(std::move(platform), std::make_unique<SystemRandom>(seed));
        // A replay holds its frames' waits already.
        game.fps_cap = 0;
        ListeningScope const listening(last);
        game.on_frame_end = [&](std::span<Event const>, std::uint64_t) {
            if (last.fresh)
                lost_at = played.frames_played() - 1;
            last.fresh = false;
        };
        load_game_pictures();
        set_up_game();
        game.begin();
        while (game.run_frame()) {
        }
        game.finish();
    }
    // A file that keeps a game ends in the frame that game was lost in.
    if (game_start && (!last.result || lost_at != static_cast<int>(frames) - 1))
        throw FatalError("Cannot verify " + name + ": the game it keeps, from frame " +
                         std::to_string(*game_start) + ", is not lost at its end");
    return last.result;
}

std::optional<GameResult> verify_file(std::filesystem::path const& file, VerifyLimits const& limits) {
    set_app_name(game_name);
    assets::assets_location();
    return play_to_score(Replay::read(file), file.string(), limits);
}

std::string score_line(std::optional<GameResult> const& result) {
    return result ? "score " + std::to_string(result->score) + " wave " + std::to_string(result->wave)
                  : "no game lost";
}

} // namespace vorlix
