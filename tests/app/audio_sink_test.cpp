#include "app/audio_sink.h"

#include "support/error_stream.h"
#include "support/scoped_env.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vorlix {
namespace {

using testing::ErrorStream;
using testing::ScopedEnv;

class AudioSinkTest : public ::testing::Test {
protected:
    ScopedEnv driver{"SDL_AUDIODRIVER", "dummy"};
    ErrorStream told;
    std::FILE* err = told.file();
};

TEST_F(AudioSinkTest, every_shipped_sound_and_loop_loads) {
    SoundNames const names = game_sounds();
    EXPECT_EQ(names.effects.size(), 15u);
    EXPECT_EQ(names.loops.size(), 2u);
    Audio audio(names, err);
    ASSERT_TRUE(audio.is_open());
    for (auto const& name : names.effects)
        EXPECT_TRUE(audio.is_loaded(name)) << name;
    for (auto const& name : names.loops)
        EXPECT_TRUE(audio.is_loaded(name)) << name;
    // Every name stands for one file: no effect is named twice, and no loop as an effect.
    std::set<std::string> all(names.effects.begin(), names.effects.end());
    EXPECT_EQ(all.size(), names.effects.size());
    all.insert(names.loops.begin(), names.loops.end());
    EXPECT_EQ(all.size(), names.effects.size() + names.loops.size());
    EXPECT_EQ(told.text(), "");
}

// The sink passes the feedback's names on as they are; an empty loop stops the music, and
// M's mute is told to whoever keeps it.
TEST_F(AudioSinkTest, names_reach_the_audio_module_as_the_feedback_gives_them) {
    Audio audio(game_sounds(), err);
    AudioSink sink(audio);
    std::vector<bool> kept;
    sink.on_mute_changed = [&](bool muted) { kept.push_back(muted); };

    sink.music("music_menu");
    EXPECT_EQ(audio.music(), "music_menu");
    sink.music("music_play");
    EXPECT_EQ(audio.music(), "music_play");
    sink.music("");
    EXPECT_EQ(audio.music(), std::nullopt);
    sink.play("shot");
    sink.play("no_such_sound");
    EXPECT_TRUE(sink.toggle_mute());
    EXPECT_TRUE(audio.muted());
    EXPECT_FALSE(sink.toggle_mute());
    EXPECT_EQ(kept, (std::vector<bool>{true, false}));
    EXPECT_EQ(told.text(), "vorlix: unknown sound \"no_such_sound\"; it stays silent\n");
}

} // namespace
} // namespace vorlix
