#pragma once

// Audio on SDL's disk driver, which writes what it mixes into a file as it goes, in real
// time, so tests can read the output back sample by sample: flat test sounds, a count of
// the frames mixed so far (to place a call in the output) and the left channel read back.

#include <SDL.h>
#include <SDL_mixer.h>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace vorlix::testing {

inline constexpr int mix_rate = 44100;
inline constexpr long mix_buffer_frames = 1024;

// A stereo 16-bit WAV at the mixer's rate whose every sample is `level`: a flat signal,
// so the output shows each voice and volume step exactly. SDL_mixer knows a file by its
// content, so it stands in for an OGG under the same name.
inline std::string flat_wav(long frames, std::int16_t level) {
    auto put_u16 = [](std::string& out, std::uint16_t value) {
        out += static_cast<char>(value & 0xff);
        out += static_cast<char>(value >> 8);
    };
    auto put_u32 = [&](std::string& out, std::uint32_t value) {
        put_u16(out, static_cast<std::uint16_t>(value & 0xffff));
        put_u16(out, static_cast<std::uint16_t>(value >> 16));
    };
    std::uint32_t const data_bytes = static_cast<std::uint32_t>(frames * 4);
    std::string out = "RIFF";
    put_u32(out, 36 + data_bytes);
    out += "WAVEfmt ";
    put_u32(out, 16);
    put_u16(out, 1); // PCM
    put_u16(out, 2);
    put_u32(out, mix_rate);
    put_u32(out, mix_rate * 4);
    put_u16(out, 4);
    put_u16(out, 16);
    out += "data";
    put_u32(out, data_bytes);
    for (long i = 0; i < frames * 2; ++i)
        put_u16(out, static_cast<std::uint16_t>(level));
    return out;
}

// Frames mixed since count_mixed_frames() hooked the counter in, counted in the audio
// thread.
inline std::atomic<long> mixed_frames{0};
inline void count_mixed_frames() {
    mixed_frames = 0;
    Mix_SetPostMix([](void*, Uint8*, int bytes) { mixed_frames += bytes / 4; }, nullptr);
}

// Waits, in real time, until `done`; fails after ten seconds.
template <typename Done> void wait_for_mixer(Done done) {
    for (int waited = 0; !done(); waited += 2) {
        ASSERT_LT(waited, 10000) << "the mixer never got there";
        SDL_Delay(2);
    }
}

// The left channel of a disk driver's output, checking that the right one is the same.
inline std::vector<int> left_channel(std::filesystem::path const& output) {
    std::ifstream in(output, std::ios::binary);
    std::string const bytes{std::istreambuf_iterator<char>(in), {}};
    auto const sample = [&](std::size_t at) {
        return static_cast<int>(static_cast<std::int16_t>(static_cast<std::uint16_t>(
            static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8)));
    };
    std::vector<int> left;
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
        EXPECT_EQ(sample(i), sample(i + 2)) << "left and right differ at frame " << i / 4;
        left.push_back(sample(i));
    }
    return left;
}

} // namespace vorlix::testing
