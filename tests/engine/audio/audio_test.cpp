/*
 * Tests the audio engine by what it really puts out. On SDL's disk driver a test writes sounds of
 * one constant level, opens the audio, notes the mixer's frame count around each call, waits, then
 * closes the device and reads the output back as runs of equal samples. Only after closing can the
 * noted counts be turned into positions in the output. The mixer works on while the test runs, so
 * a start is checked against a window and not one exact frame. The other tests open a dummy,
 * missing or ALSA driver and check the lines written about problems.
 */
#include "engine/audio/audio.h"

#include "engine/core/contract.h"
#include "support/asset_root.h"
#include "support/disk_audio.h"
#include "support/scoped_env.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace vorlix {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryAssetRoot;

using testing::flat_wav;
using testing::mixed_frames;
using testing::ScopedEnv;
// Lengths and positions are counted in frames, one sample of the left channel each, so `rate / 10`
// is a tenth of a second.
constexpr int rate = testing::mix_rate;
constexpr long buffer_frames = testing::mix_buffer_frames;

// The tests' own sounds: the engine plays whatever names the application gives it.
SoundNames test_sounds() {
    // A name needs a file only in the tests that play it; a missing file costs one line of
    // complaint and that sound.
    return {.effects = {"blip", "zap", "ding", "thud", "chime"}, .loops = {"tune", "march"}};
}

// Reads from the start whatever was written or read before, so it can be called again on the same
// file. The rewind is also what C requires between writing to a stream and reading from it.
std::string contents(std::FILE* file) {
    std::string text;
    std::rewind(file);
    // An int, so that the byte 0xFF is not mistaken for the end of the file.
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += static_cast<char>(c);
    return text;
}

// Output frames in which a call's sound must begin: the mixer starts it at the first
// buffer it mixes after the call, so between the counts read around the call.
struct Window {
    long first;
    long last;
};

// A stretch of equal, nonzero output.
struct Run {
    long start;
    long length;
    int level;
    // Lets whole lists of runs be compared with EXPECT_EQ; the output operator below makes a
    // mismatch readable.
    bool operator==(Run const&) const = default;
};
std::ostream& operator<<(std::ostream& out, Run const& run) {
    return out << "{" << run.start << ", " << run.length << ", " << run.level << "}";
}

// Silence is left out but still parts two runs: 0 5 5 0 5 3 gives {1, 2, 5}, {4, 1, 5} and {5, 1,
// 3}.
std::vector<Run> runs(std::vector<int> const& samples) {
    std::vector<Run> found;
    for (long i = 0; i < static_cast<long>(samples.size()); ++i) {
        int const level = samples[i];
        if (level == 0)
            continue;
        // The position is compared as well as the level, or a sound heard twice with a pause
        // between would become one run.
        if (!found.empty() && found.back().level == level && found.back().start + found.back().length == i)
            ++found.back().length;
        else
            found.push_back({i, 1, level});
    }
    return found;
}

// The game's audio on SDL's disk driver, which writes what it plays into a file as it
// goes, in real time: the output can then be read back sample by sample.
class AudioOnDiskTest : public ::testing::Test {
protected:
    AudioOnDiskTest() { fs::create_directory(assets_root.root() / "sounds"); }
    ~AudioOnDiskTest() override {
        if (err)
            std::fclose(err);
    }

    void write_sound(std::string_view name, long frames, std::int16_t level) const {
        // The engine looks for `sounds/<name>.ogg`, so the sample data goes under that name, and
        // the tests rely on the decoder going by content.
        assets_root.write_bytes("sounds", std::string(name) + ".ogg", flat_wav(frames, level));
    }

    Audio& open() {
        // The disk driver and its output file are picked from the environment when audio starts,
        // so audio left running by another test would make the results worthless.
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "another test left audio running";
        audio.emplace(test_sounds(), err);
        EXPECT_TRUE(audio->is_open());
        // Counting starts once the device is open, so a few buffers may already have gone into the
        // file uncounted; close() makes up for them.
        testing::count_mixed_frames();
        // Retriggers told in the mixer's time, the time the output is measured in.
        audio->set_clock([] { return static_cast<std::uint64_t>(mixed_frames) * 1000 / rate; });
        return *audio;
    }

    // Runs the call between two readings of the mixer's count. The mixer may finish buffers
    // meanwhile, so the two can differ.
    template <typename Call> Window around(Call call) {
        long const first = mixed_frames;
        call();
        return {first, mixed_frames};
    }

    void wait_for(auto done) { testing::wait_for_mixer(done); }
    // Waits by the mixer's count and not by the wall clock, so a slow machine stretches the test
    // without moving anything in the output.
    void wait_frames(long frames) {
        long const target = mixed_frames + frames;
        wait_for([&] { return mixed_frames >= target; });
    }
    void wait_until_quiet() {
        wait_for([] { return Mix_Playing(-1) == 0 && Mix_PlayingMusic() == 0; });
        // A channel can stop while its last buffer is still being mixed; one buffer more makes
        // sure that this one has been counted.
        wait_frames(buffer_frames);
    }

    // Closes the device and reads the left channel back; windows taken before are moved
    // to output positions by `shift`.
    std::vector<int> close() {
        // The device goes first: the file is complete, and the count final, only when nothing is
        // mixed any more.
        audio.reset();
        Mix_SetPostMix(nullptr, nullptr);
        auto const left = testing::left_channel(output);
        // The file also holds what was mixed before the counter was hooked in.
        shift = static_cast<long>(left.size()) - mixed_frames;
        EXPECT_GE(shift, 0);
        return left;
    }
    // Meaningful only after close(), as `shift` is 0 until then. With 5120 frames in the file and
    // 4096 counted, `shift` is 1024 and the window {2048, 3072} becomes {3072, 4096}.
    Window at(Window window) const { return {window.first + shift, window.last + shift}; }

    // The order of these members matters: the output path is made from the root, the environment
    // variable from the path, and `audio` is destroyed before the environment is put back.
    TemporaryAssetRoot assets_root;
    fs::path const output = assets_root.root() / "mixed.raw";
    ScopedEnv driver{"SDL_AUDIODRIVER", "disk"};
    ScopedEnv file{"SDL_DISKAUDIOFILE", output.string()};
    ScopedEnv delay{"SDL_DISKAUDIODELAY", std::nullopt};
    // Takes the engine's complaints, such as those about sounds a test wrote no file for.
    std::FILE* err = std::tmpfile();
    std::optional<Audio> audio;
    long shift = 0;
};

TEST_F(AudioOnDiskTest, an_effect_is_mixed_whole_from_the_first_buffer_after_the_call_and_once_per_frame) {
    write_sound("blip", 2205, 4000);
    write_sound("zap", 3000, 3000);
    Audio& audio = open();
    audio.set_volume(100);
    wait_frames(2 * buffer_frames);

    Window const button = around([&] {
        audio.play("blip");
        audio.play("blip"); // the same event again in this frame: not heard twice
    });
    wait_until_quiet();
    // Two different effects in one frame do add up.
    Window const shot = around([&] { audio.play("zap"); });
    Window const again = around([&] { audio.play("blip"); });
    wait_until_quiet();
    // This `output` holds the samples and hides the fixture's path of the same name.
    auto const output = close();

    auto const heard = runs(output);
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard[0].length, 2205);
    EXPECT_EQ(heard[0].level, 4000);
    EXPECT_GE(heard[0].start, at(button).first);
    EXPECT_LE(heard[0].start, at(button).last);

    long const shot_start = heard[1].start;
    EXPECT_GE(shot_start, at(shot).first);
    EXPECT_LE(shot_start, at(shot).last);
    // The button joins the shot in the same buffer or a later one.
    long const second_start =
        std::find_if(output.begin() + shot_start, output.end(), [](int level) { return level != 3000; }) -
        output.begin();
    // The search above ends where the level leaves 3000. If both effects began in the same buffer
    // the level is 7000 from the first frame, and the two starts are equal.
    EXPECT_GE(second_start, at(again).first);
    EXPECT_LE(second_start, at(again).last);
    // Adds the three sounds up where they were found and compares the whole output, so a stray
    // sample anywhere fails the test. If the blip joined 500 frames into the zap, the shot would
    // read 500 frames of 3000, 2205 of 7000 and 295 of 3000.
    std::vector<int> expected(output.size(), 0);
    for (long i = 0; i < 2205; ++i)
        expected[heard[0].start + i] += 4000;
    for (long i = 0; i < 3000; ++i)
        expected[shot_start + i] += 3000;
    for (long i = 0; i < 2205; ++i)
        expected[second_start + i] += 4000;
    EXPECT_EQ(runs(output), runs(expected));
}

TEST_F(AudioOnDiskTest, the_volume_scales_every_effect_and_muting_silences_it) {
    // Quadratic in amplitude, so that the steps sound about even.
    struct Level {
        int volume;
        int mixer;
    };
    // The mixer level is 128 × (volume / 100)², rounded to the nearest, after volumes outside 0 to
    // 100 are brought to the nearer end: 70 gives 62.72 and so 63, and −5 counts as 0.
    for (Level const level : {Level{-5, 0}, {0, 0}, {20, 5}, {50, 32}, {70, 63}, {100, 128}, {150, 128}})
        EXPECT_EQ(Audio::mixer_level(level.volume), level.mixer) << "volume " << level.volume;

    write_sound("chime", 2205, 4000);
    Audio& audio = open();
    EXPECT_EQ(audio.music_volume(), Audio::default_volume);
    EXPECT_EQ(audio.effects_volume(), Audio::default_volume);
    EXPECT_FALSE(audio.muted());

    struct Case {
        int volume;
        bool muted;
        int heard; // 4000 × mixer level / 128, rounded toward zero as SDL mixes
    };
    // Volume 50 has level 32, so 4000 × 32 / 128 = 1000. The 1968 for the default comes from level
    // 63: 4000 × 63 / 128 = 1968.75, cut to the whole number.
    std::vector<Case> const cases{{100, false, 4000}, {50, false, 1000}, {Audio::default_volume, false, 1968},
                                  {100, true, 0},     {20, false, 156},  {0, false, 0}};
    std::vector<Window> windows;
    for (Case const& c : cases) {
        audio.set_volume(c.volume);
        audio.set_muted(c.muted);
        windows.push_back(around([&] { audio.play("chime"); }));
        wait_until_quiet();
    }
    auto const heard = runs(close());

    // `next` moves on only for cases that were heard, as silent ones leave no run in the output.
    std::size_t next = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("volume " + std::to_string(cases[i].volume) + (cases[i].muted ? ", muted" : ""));
        if (cases[i].heard == 0) {
            // Nothing may begin inside a silent case's window: the next run, if there is one, has
            // to come after it.
            EXPECT_TRUE(next == heard.size() || heard[next].start > at(windows[i]).last);
            continue;
        }
        ASSERT_LT(next, heard.size());
        EXPECT_EQ(heard[next].level, cases[i].heard);
        EXPECT_EQ(heard[next].length, 2205);
        EXPECT_GE(heard[next].start, at(windows[i]).first);
        EXPECT_LE(heard[next].start, at(windows[i]).last);
        ++next;
    }
    // Every run found belongs to a case; one left over would be a sound nobody asked for.
    EXPECT_EQ(next, heard.size());
}

// The loop at one volume, the effects at another: each scales its own, and muting
// silences both.
TEST_F(AudioOnDiskTest, the_music_and_the_effects_have_volumes_of_their_own) {
    write_sound("march", rate / 10, 4000);
    write_sound("chime", 2205, 2000);
    Audio& audio = open();
    audio.set_music_volume(50);
    audio.set_effects_volume(100);
    audio.play_music("march");
    // Long enough for the loop's fade-in to be over, so that its level is steady when the effect
    // starts.
    wait_frames(rate * 7 / 10);
    Window const loud = around([&] { audio.play("chime"); });
    wait_frames(rate / 10);
    audio.set_effects_volume(0);
    Window const silent = around([&] { audio.play("chime"); });
    wait_frames(rate / 10);
    Window const mute = around([&] { audio.set_muted(true); });
    wait_frames(3 * buffer_frames);
    auto const output = close();

    // The loop at a quarter (1000), the effect whole over it (2000) for its length.
    long const from = at(loud).first - buffer_frames;
    // The piece starts one buffer before the effect, in the steady loop, and stops where the
    // muting may begin to show. Run positions are therefore relative to `from`.
    auto const heard = runs(std::vector<int>(output.begin() + from, output.begin() + at(mute).first));
    ASSERT_GE(heard.size(), 3u) << ::testing::PrintToString(heard);
    EXPECT_EQ(heard[0].level, 1000);
    EXPECT_EQ(heard[1].level, 3000);
    EXPECT_EQ(heard[1].length, 2205);
    // The second effect, at volume 0, is not heard over the loop.
    EXPECT_EQ(heard[2].level, 1000);
    EXPECT_EQ(heard.size(), 3u);
    // The silent effect was asked for after the loud one had ended, so it would have shown as a
    // run of its own.
    EXPECT_GT(at(silent).first, at(loud).last + 2205);
    // The last run reaches to the very end of the piece, so the loop went on unchanged over the
    // effect at volume 0.
    EXPECT_EQ(heard[2].start + heard[2].length, at(mute).first - from);
    EXPECT_EQ(output.back(), 0);
}

TEST_F(AudioOnDiskTest, a_burst_of_one_effect_rings_at_most_three_times_the_newest_cutting_the_oldest) {
    long const length = rate * 4 / 10;
    write_sound("ding", length, 2000);
    Audio& audio = open();
    audio.set_volume(100);

    std::vector<Window> windows;
    for (int i = 0; i < 4; ++i) {
        // The plays are spaced a little further apart than the retrigger time, so none is dropped
        // as a repeat, while the sound is long enough for them to overlap.
        windows.push_back(around([&] { audio.play("ding"); }));
        wait_frames((Audio::retrigger_ms + 15) * rate / 1000);
    }
    wait_until_quiet();
    auto const output = close();

    // The peak is the sum of the voices allowed at once. A fourth voice added on top would raise
    // it by another 2000.
    EXPECT_EQ(*std::max_element(output.begin(), output.end()), Audio::voices_per_sound * 2000);
    auto const heard = runs(output);
    ASSERT_FALSE(heard.empty());
    EXPECT_GE(heard.front().start, at(windows[0]).first);
    EXPECT_LE(heard.front().start, at(windows[0]).last);
    // The fourth plays to its end: it took the first one's place.
    long const end = heard.back().start + heard.back().length;
    // Had the fourth play been refused instead, the output would end with the third, one spacing
    // earlier.
    EXPECT_GE(end, at(windows[3]).first + length);
    EXPECT_LE(end, at(windows[3]).last + length);
}

TEST_F(AudioOnDiskTest, a_loop_fades_in_goes_round_mutes_and_fades_out) {
    write_sound("march", rate / 10, 4000);
    Audio& audio = open();
    audio.set_volume(100);

    Window const start = around([&] { audio.play_music("march"); });
    EXPECT_EQ(audio.music(), "march");
    wait_frames(rate * 7 / 10);
    Window const again = around([&] { audio.play_music("march"); }); // goes on, no new fade
    wait_frames(3 * buffer_frames);
    Window const mute = around([&] { audio.toggle_mute(); });
    wait_frames(3 * buffer_frames);
    Window const unmute = around([&] { audio.toggle_mute(); });
    wait_frames(3 * buffer_frames);
    Window const stop = around([&] { audio.stop_music(); });
    EXPECT_EQ(audio.music(), std::nullopt);
    wait_until_quiet();
    auto const output = close();

    auto const first = std::find_if(output.begin(), output.end(), [](int level) { return level != 0; });
    ASSERT_NE(first, output.end());
    long const begin = first - output.begin();
    EXPECT_GE(begin, at(start).first);
    EXPECT_LE(begin, at(start).last);
    // Rising to the full level over the fade, then steady through many rounds of the
    // 0.1-second loop, unheard while muted, and falling to silence after the stop.
    long const full = std::find(output.begin() + begin, output.end(), 4000) - output.begin();
    // The sound itself is flat, so every change of level here comes from the fade, which may only
    // rise.
    EXPECT_TRUE(std::is_sorted(output.begin() + begin, output.begin() + full));
    // The fade time is turned from milliseconds into frames; two buffers either way are allowed.
    EXPECT_NEAR(full - begin, Audio::music_fade_ms * rate / 1000, 2 * buffer_frames);
    // Checks the half-open stretch from `from` up to but not including `to`. The frames inside a
    // call's window are left out, as the change may fall anywhere in them.
    auto const all = [&](long from, long to, int level) {
        return std::all_of(output.begin() + from, output.begin() + to, [&](int s) { return s == level; });
    };
    // This stretch contains the second request for the same loop, so a restart or a new fade would
    // break it.
    EXPECT_TRUE(all(full, at(mute).first, 4000));
    EXPECT_LT(full, at(again).first);
    EXPECT_TRUE(all(at(mute).last, at(unmute).first, 0));
    EXPECT_TRUE(all(at(unmute).last, at(stop).first, 4000));
    // Read backwards from the end to the stop, the samples must rise, which means that they fall
    // in playing order.
    EXPECT_TRUE(std::is_sorted(output.rbegin(), output.rend() - at(stop).last));
    EXPECT_EQ(output.back(), 0);
}

// Splits at newlines and marks an unfinished last line, so that a message without its newline
// fails the comparison: "a\nb" gives `a` and `b (no newline)`. Empty text gives no lines.
std::vector<std::string> lines(std::string const& text) {
    std::vector<std::string> found;
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
        found.push_back(text.substr(begin, end - begin));
    if (begin < text.size())
        found.push_back(text.substr(begin) + " (no newline)");
    return found;
}

class AudioProblemsTest : public ::testing::Test {
protected:
    ~AudioProblemsTest() override { std::fclose(err); }
    std::FILE* err = std::tmpfile();
};

TEST_F(AudioProblemsTest, without_a_device_it_says_so_in_one_line_and_plays_silently) {
    ScopedEnv driver{"SDL_AUDIODRIVER", "nonexistent"};
    {
        // The inner block ends the audio before the checks below, so they also see anything its
        // destructor writes or leaves running.
        Audio audio(test_sounds(), err);
        EXPECT_FALSE(audio.is_open());
        EXPECT_FALSE(audio.is_loaded("zap"));
        audio.play("zap");
        audio.play_music("tune");
        // The request is remembered though nothing can sound, so callers get the same answers with
        // and without a device.
        EXPECT_EQ(audio.music(), "tune");
        audio.set_volume(40);
        audio.set_music_volume(20);
        audio.toggle_mute();
        // set_volume(40) set both volumes and only the music was changed after that, so the
        // effects are still at 40.
        EXPECT_EQ(audio.music_volume(), 20);
        EXPECT_EQ(audio.effects_volume(), 40);
        EXPECT_TRUE(audio.muted());
        audio.stop_music();
        EXPECT_EQ(audio.music(), std::nullopt);
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_EQ(lines(contents(err)),
              std::vector<std::string>{
                  "vorlix: no audio: Audio target 'nonexistent' not available; playing silently"});
}

// Standard error itself, file descriptor 2, for the object's life: libraries write there
// directly.
class CapturedStderr {
public:
    CapturedStderr() : m_file(std::tmpfile()), m_saved(dup(2)) {
        // Text already buffered belongs to the real standard error and has to go out before the
        // descriptor is switched.
        std::fflush(stderr);
        dup2(fileno(m_file), 2);
    }
    ~CapturedStderr() {
        restore();
        std::fclose(m_file);
    }
    // A copy would hold the same saved descriptor and the same file, and both would be closed
    // twice.
    CapturedStderr(CapturedStderr const&) = delete;
    CapturedStderr& operator=(CapturedStderr const&) = delete;

    // Ends the capture: what is written to standard error from here on goes to its usual place.
    std::string text() {
        restore();
        return contents(m_file);
    }

private:
    void restore() {
        // The saved descriptor doubles as a flag. Once it is −1 the destructor's call does nothing
        // after text() has already restored.
        if (m_saved < 0)
            return;
        // Moves what stdio still holds into the capturing file before descriptor 2 points
        // elsewhere again.
        std::fflush(stderr);
        dup2(m_saved, 2);
        close(m_saved);
        m_saved = -1;
    }
    std::FILE* m_file;
    int m_saved;
};

TEST(AudioWithoutSoundCardTest, alsa_finding_no_card_adds_no_lines_of_its_own) {
    ScopedEnv driver{"SDL_AUDIODRIVER", "alsa"};
    CapturedStderr captured;
    {
        // No stream is given, so the engine's own line goes to standard error, where it is
        // captured together with anything the libraries write.
        Audio audio(test_sounds());
        if (audio.is_open()) {
            // Called only to give standard error back before the test is left.
            captured.text();
            GTEST_SKIP() << "this machine has a sound card";
        }
    }
    auto const told = lines(captured.text());
    ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(told);
    EXPECT_TRUE(told[0].starts_with("vorlix: no audio: ")) << told[0];
    EXPECT_TRUE(told[0].ends_with("; playing silently")) << told[0];
}

TEST_F(AudioProblemsTest, a_missing_or_broken_file_silences_its_own_sound_only_with_one_line_each) {
    ScopedEnv driver{"SDL_AUDIODRIVER", "dummy"};
    TemporaryAssetRoot assets_root;
    fs::create_directory(assets_root.root() / "sounds");
    SoundNames const names = test_sounds();
    // Every effect gets a good file first; then one is removed and one spoiled, so the three left
    // intact show that a bad neighbour does no harm.
    for (auto const& name : names.effects)
        assets_root.write_bytes("sounds", name + ".ogg", flat_wav(100, 1000));
    assets_root.write_bytes("sounds", "march.ogg", flat_wav(100, 1000));
    fs::remove(assets_root.file("sounds", "zap.ogg"));
    assets_root.write_bytes("sounds", "thud.ogg", "OggS but not really");

    std::string const sounds = (assets_root.root() / "sounds").string();
    {
        Audio audio(names, err);
        EXPECT_TRUE(audio.is_open());
        for (auto const& name : names.effects)
            EXPECT_EQ(audio.is_loaded(name), name != "zap" && name != "thud") << name;
        // No file was ever written for this loop, while the other loop has a good one.
        EXPECT_FALSE(audio.is_loaded("tune"));
        EXPECT_TRUE(audio.is_loaded("march"));
        audio.play("zap");
        audio.play("thud");
        audio.play_music("tune");
        // Playing a sound that failed to load takes up no channel and starts no music.
        EXPECT_EQ(Mix_Playing(-1), 0);
        EXPECT_EQ(Mix_PlayingMusic(), 0);
    }
    auto const told = lines(contents(err));
    // One line each for zap, thud and tune, the effects in the order they were named and then the
    // loop; the plays added no more.
    ASSERT_EQ(told.size(), 3u) << contents(err);
    EXPECT_EQ(told[0],
              "vorlix: cannot load sound " + sounds + "/zap.ogg: No such file or directory; it stays silent");
    // Only both ends are compared, as the reason between them is the decoder's own wording.
    EXPECT_TRUE(told[1].starts_with("vorlix: cannot load sound " + sounds + "/thud.ogg: ")) << told[1];
    EXPECT_TRUE(told[1].ends_with("; it stays silent")) << told[1];
    EXPECT_EQ(told[2], "vorlix: cannot load sound " + sounds +
                           "/tune.ogg: No such file or directory; it stays silent");
}

// A name the application never gave is its own mistake: told once, never a reason to stop,
// with or without a device. Names given play as before.
TEST_F(AudioProblemsTest, an_unknown_name_is_told_once_and_stays_silent) {
    // The same requests with a device and without one: the complaints about names must not depend
    // on it.
    for (char const* driver : {"dummy", "nonexistent"}) {
        SCOPED_TRACE(driver);
        ScopedEnv const audio_driver{"SDL_AUDIODRIVER", driver};
        TemporaryAssetRoot assets_root;
        fs::create_directory(assets_root.root() / "sounds");
        assets_root.write_bytes("sounds", "zap.ogg", flat_wav(100, 1000));
        assets_root.write_bytes("sounds", "march.ogg", flat_wav(100, 1000));
        std::FILE* told = std::tmpfile();
        // Kept outside the block because the audio is gone by the time its lines are read.
        bool open = false;
        {
            Audio audio({.effects = {"zap"}, .loops = {"march"}}, told);
            open = audio.is_open();
            EXPECT_FALSE(audio.is_loaded("boom"));
            EXPECT_FALSE(audio.is_loaded("ZAP")) << "names are matched exactly";
            audio.play_music("march");
            // Three rounds, yet each complaint is expected once below.
            for (int i = 0; i < 3; ++i) {
                audio.play("boom");
                audio.play("march");     // a loop is no effect
                audio.play_music("zap"); // nor an effect a loop
            }
            // The loop asked for before goes on.
            EXPECT_EQ(audio.music(), "march");
            // With a device the file loads; without one nothing does, though the name is known.
            EXPECT_EQ(audio.is_loaded("zap"), audio.is_open());
        }
        auto heard = lines(contents(told));
        // Without a device, its own line comes first.
        if (!open && !heard.empty() && heard.front().starts_with("vorlix: no audio: "))
            heard.erase(heard.begin());
        // Effects and loops are looked up apart, so `march` is an unknown sound and `zap` an
        // unknown music though both names were given.
        EXPECT_EQ(heard, (std::vector<std::string>{
                             "vorlix: unknown sound \"boom\"; it stays silent",
                             "vorlix: unknown sound \"march\"; it stays silent",
                             "vorlix: unknown music \"zap\"; it stays silent",
                         }));
        std::fclose(told);
    }
}

TEST(AudioNamesTest, each_name_is_given_once) {
    ScopedEnv driver{"SDL_AUDIODRIVER", "nonexistent"};
    std::FILE* told = std::tmpfile();
    // A name given twice is refused by the constructor itself, even with no device to play on.
    EXPECT_THROW(Audio({.effects = {"zap", "zap"}, .loops = {}}, told), ContractViolation);
    EXPECT_THROW(Audio({.effects = {}, .loops = {"tune", "tune"}}, told), ContractViolation);
    // A failed start leaves room for the next.
    EXPECT_NO_THROW(Audio({.effects = {"zap"}, .loops = {"tune"}}, told));
    std::fclose(told);
}

} // namespace
} // namespace vorlix
