// libFuzzer target for the replay reader, which the score board runs on every file anyone
// sends: any bytes either read as a replay or are refused with FatalError, never a crash,
// a hang or another exception; what is read writes back as text that reads the same.
// Built and run by tools/fuzz/replay_reader.sh (clang).

#include "engine/core/app_name.h"
#include "engine/core/contract.h"
#include "engine/platform/replay/replay.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    vorlix::set_app_name("vorlix");
    std::string const text(reinterpret_cast<char const*>(data), size);
    vorlix::Replay replay;
    try {
        replay = vorlix::Replay::parse(text, "fuzz.replay");
    } catch (vorlix::FatalError const&) {
        return 0;
    }
    vorlix::Replay const again = vorlix::Replay::parse(replay.to_text(), "again.replay");
    if (again.seed != replay.seed || again.frames != replay.frames || again.game_start != replay.game_start)
        std::abort();
    return 0;
}
