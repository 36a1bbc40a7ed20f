#include "engine/audio/audio.h"

#include "engine/assets.h"
#include "engine/core/contract.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

namespace vorlix {

namespace {

constexpr std::array<std::string_view, sound_count> sound_names{
    "shot",   "coin_hit_gold",      "coin_hit_wizard", "wizard_tremble", "wizard_shot", "shot_blocked",
    "loss",   "shopkeeper_arrives", "shop_open",       "shop_close",     "purchase",    "purchase_refused",
    "button", "new_wave",
};
constexpr std::array<std::string_view, music_count> music_names{"music_menu", "music_play"};

// The game's own rate, so nothing is resampled; 1024 frames (23 ms) keep a hit close
// to its picture without risking gaps on a busy machine.
constexpr int mix_rate = 44100;
constexpr int mix_buffer = 1024;

Audio* s_live = nullptr;

// ALSA's library prints its own lines on standard error while SDL looks for a device on
// a machine without a sound card; our one line says it all. SDL loads the same library
// later and keeps the handler.
extern "C" void quiet_alsa(char const*, int, char const*, int, char const*, ...) {}

void* silence_alsa() {
    void* library = SDL_LoadObject("libasound.so.2");
    if (!library) {
        SDL_ClearError(); // no ALSA, nothing to silence
        return nullptr;
    }
    using SetHandler = int (*)(decltype(&quiet_alsa));
    if (auto set = reinterpret_cast<SetHandler>(SDL_LoadFunction(library, "snd_lib_error_set_handler")))
        set(&quiet_alsa);
    return library;
}

std::size_t index_of(Sound sound) {
    return static_cast<std::size_t>(sound);
}

// Opened here rather than by SDL so that a missing file gets the system's own reason.
SDL_RWops* open_file(std::filesystem::path const& path, std::string& reason) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        reason = std::strerror(errno);
        return nullptr;
    }
    SDL_RWops* stream = SDL_RWFromFP(file, SDL_TRUE);
    if (!stream) {
        std::fclose(file);
        reason = SDL_GetError();
    }
    return stream;
}

} // namespace

std::string_view sound_name(Sound sound) {
    return sound_names.at(index_of(sound));
}

std::optional<Sound> sound_named(std::string_view name) {
    auto const found = std::find(sound_names.begin(), sound_names.end(), name);
    if (found == sound_names.end())
        return std::nullopt;
    return static_cast<Sound>(found - sound_names.begin());
}

std::string_view music_name(Music music) {
    return music_names.at(static_cast<std::size_t>(music));
}

std::optional<Music> music_named(std::string_view name) {
    auto const found = std::find(music_names.begin(), music_names.end(), name);
    if (found == music_names.end())
        return std::nullopt;
    return static_cast<Music>(found - music_names.begin());
}

std::filesystem::path Audio::file(std::string_view name) {
    return assets::assets_location() / "sounds" / (std::string(name) + ".ogg");
}

int Audio::mixer_level(int volume) {
    int const v = std::clamp(volume, 0, 100);
    return static_cast<int>(std::lround(MIX_MAX_VOLUME * v * v / 10000.0));
}

Audio::Audio(std::FILE* err) : m_err(err) {
    verify(s_live == nullptr, "There is only one audio object at a time.");
    s_live = this;
    open();
    if (m_open) {
        load_all();
        apply_volume();
    }
}

Audio::~Audio() {
    if (m_open) {
        Mix_HaltMusic();
        Mix_HaltChannel(-1);
    }
    for (Mix_Music*& loop : m_loops) {
        if (loop)
            Mix_FreeMusic(loop);
        loop = nullptr;
    }
    for (Mix_Chunk*& chunk : m_sounds) {
        if (chunk)
            Mix_FreeChunk(chunk);
        chunk = nullptr;
    }
    if (m_open)
        Mix_CloseAudio();
    if (m_mixer)
        Mix_Quit();
    if (m_subsystem)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (m_alsa)
        SDL_UnloadObject(m_alsa);
    s_live = nullptr;
}

void Audio::tell(std::string_view line) const {
    std::fprintf(m_err, "vorlix: %.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(m_err);
}

void Audio::open() {
    auto fail = [&](std::string const& reason) { tell("no audio: " + reason + "; playing silently"); };
    m_alsa = silence_alsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return fail(SDL_GetError());
    m_subsystem = true;
    // Without the Vorbis decoder every file would fail on its own; one line says it all.
    if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0)
        return fail(std::string("cannot decode OGG Vorbis: ") + Mix_GetError());
    m_mixer = true;
    if (Mix_OpenAudio(mix_rate, MIX_DEFAULT_FORMAT, 2, mix_buffer) != 0)
        return fail(Mix_GetError());
    m_open = true;
    // Each effect gets its own group of channels, so that a burst of one effect never
    // takes the channels of another.
    Mix_AllocateChannels(static_cast<int>(sound_count) * voices_per_sound);
    for (std::size_t i = 0; i < sound_count; ++i) {
        int const first = static_cast<int>(i) * voices_per_sound;
        Mix_GroupChannels(first, first + voices_per_sound - 1, static_cast<int>(i));
    }
}

void Audio::load_all() {
    auto fail = [&](std::filesystem::path const& path, std::string const& reason) {
        tell("cannot load sound " + path.string() + ": " + reason + "; it stays silent");
    };
    for (std::size_t i = 0; i < sound_count; ++i) {
        auto const path = file(sound_names[i]);
        std::string reason;
        if (SDL_RWops* stream = open_file(path, reason)) {
            m_sounds[i] = Mix_LoadWAV_RW(stream, 1);
            if (!m_sounds[i])
                reason = Mix_GetError();
        }
        if (!m_sounds[i])
            fail(path, reason);
    }
    for (std::size_t i = 0; i < music_count; ++i) {
        auto const path = file(music_names[i]);
        std::string reason;
        if (SDL_RWops* stream = open_file(path, reason)) {
            // The loop is decoded as it plays and keeps its file open until freed.
            m_loops[i] = Mix_LoadMUS_RW(stream, 1);
            if (!m_loops[i])
                reason = Mix_GetError();
        }
        if (!m_loops[i])
            fail(path, reason);
    }
}

bool Audio::is_loaded(Sound sound) const {
    return m_sounds.at(index_of(sound)) != nullptr;
}

bool Audio::is_loaded(Music music) const {
    return m_loops.at(static_cast<std::size_t>(music)) != nullptr;
}

void Audio::play(Sound sound) {
    std::size_t const i = index_of(sound);
    Mix_Chunk* chunk = m_sounds.at(i);
    if (!chunk || m_muted)
        return;
    Uint64 const now = SDL_GetTicks64();
    if (m_last_start[i] && now - *m_last_start[i] < static_cast<Uint64>(retrigger_ms))
        return;
    int const group = static_cast<int>(i);
    int channel = Mix_GroupAvailable(group);
    if (channel < 0)
        channel = Mix_GroupOldest(group);
    // Playing on a busy channel cuts what it played.
    if (Mix_PlayChannel(channel, chunk, 0) >= 0)
        m_last_start[i] = now;
}

void Audio::play_music(Music music) {
    Mix_Music* loop = m_loops.at(static_cast<std::size_t>(music));
    bool const going = m_music == music && Mix_PlayingMusic() && Mix_FadingMusic() != MIX_FADING_OUT;
    m_music = music;
    if (!loop || going)
        return;
    // SDL_mixer would wait, blocking the game, for a fading loop to end before starting
    // the next; the old loop stops at once instead, and the new one fades in.
    Mix_HaltMusic();
    Mix_FadeInMusic(loop, -1, music_fade_ms);
    apply_volume();
}

void Audio::stop_music() {
    m_music.reset();
    if (m_open && Mix_PlayingMusic())
        Mix_FadeOutMusic(music_fade_ms);
}

void Audio::set_volume(int volume) {
    m_volume = std::clamp(volume, 0, 100);
    apply_volume();
}

void Audio::set_muted(bool muted) {
    m_muted = muted;
    apply_volume();
}

void Audio::apply_volume() const {
    if (!m_open)
        return;
    int const level = m_muted ? 0 : mixer_level(m_volume);
    Mix_MasterVolume(level);
    Mix_VolumeMusic(level);
}

} // namespace vorlix
