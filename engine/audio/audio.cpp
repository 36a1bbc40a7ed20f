#include "engine/audio/audio.h"

#include "engine/assets.h"
#include "engine/core/app_name.h"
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

template <typename Entry>
std::optional<std::size_t> index_of(std::vector<Entry> const& entries, std::string_view name) {
    auto const found =
        std::find_if(entries.begin(), entries.end(), [&](Entry const& entry) { return entry.name == name; });
    if (found == entries.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - entries.begin());
}

template <typename Entry> std::vector<Entry> entries(std::vector<std::string> names) {
    std::vector<Entry> made;
    for (auto& name : names) {
        verify(!index_of(made, name), "Each sound is named once.");
        Entry entry;
        entry.name = std::move(name);
        made.push_back(std::move(entry));
    }
    return made;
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

std::filesystem::path Audio::file(std::string_view name) {
    return assets::assets_location() / "sounds" / (std::string(name) + ".ogg");
}

int Audio::mixer_level(int volume) {
    int const v = std::clamp(volume, 0, 100);
    return static_cast<int>(std::lround(MIX_MAX_VOLUME * v * v / 10000.0));
}

Audio::Audio(SoundNames names, std::FILE* err)
    : m_err(err), m_effects(entries<Effect>(std::move(names.effects))),
      m_loops(entries<Loop>(std::move(names.loops))) {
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
    for (Loop& loop : m_loops) {
        if (loop.music)
            Mix_FreeMusic(loop.music);
        loop.music = nullptr;
    }
    for (Effect& effect : m_effects) {
        if (effect.chunk)
            Mix_FreeChunk(effect.chunk);
        effect.chunk = nullptr;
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
    std::string const name(app_name());
    std::fprintf(m_err, "%s: %.*s\n", name.c_str(), static_cast<int>(line.size()), line.data());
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
    Mix_AllocateChannels(static_cast<int>(m_effects.size()) * voices_per_sound);
    for (std::size_t i = 0; i < m_effects.size(); ++i) {
        int const first = static_cast<int>(i) * voices_per_sound;
        Mix_GroupChannels(first, first + voices_per_sound - 1, static_cast<int>(i));
    }
}

void Audio::load_all() {
    auto fail = [&](std::filesystem::path const& path, std::string const& reason) {
        tell("cannot load sound " + path.string() + ": " + reason + "; it stays silent");
    };
    for (Effect& effect : m_effects) {
        auto const path = file(effect.name);
        std::string reason;
        if (SDL_RWops* stream = open_file(path, reason)) {
            effect.chunk = Mix_LoadWAV_RW(stream, 1);
            if (!effect.chunk)
                reason = Mix_GetError();
        }
        if (!effect.chunk)
            fail(path, reason);
    }
    for (Loop& loop : m_loops) {
        auto const path = file(loop.name);
        std::string reason;
        if (SDL_RWops* stream = open_file(path, reason)) {
            // The loop is decoded as it plays and keeps its file open until freed.
            loop.music = Mix_LoadMUS_RW(stream, 1);
            if (!loop.music)
                reason = Mix_GetError();
        }
        if (!loop.music)
            fail(path, reason);
    }
}

bool Audio::is_loaded(std::string_view name) const {
    if (auto const effect = index_of(m_effects, name))
        return m_effects[*effect].chunk != nullptr;
    if (auto const loop = index_of(m_loops, name))
        return m_loops[*loop].music != nullptr;
    return false;
}

bool Audio::is_new_unknown(std::string const& told) {
    if (std::find(m_unknown_told.begin(), m_unknown_told.end(), told) != m_unknown_told.end())
        return false;
    m_unknown_told.push_back(told);
    return true;
}

std::optional<std::size_t> Audio::effect_named(std::string_view name) {
    auto const found = index_of(m_effects, name);
    if (!found && is_new_unknown("unknown sound \"" + std::string(name) + "\"; it stays silent"))
        tell(m_unknown_told.back());
    return found;
}

std::optional<std::size_t> Audio::loop_named(std::string_view name) {
    auto const found = index_of(m_loops, name);
    if (!found && is_new_unknown("unknown music \"" + std::string(name) + "\"; it stays silent"))
        tell(m_unknown_told.back());
    return found;
}

void Audio::play(std::string_view name) {
    auto const found = effect_named(name);
    if (!found)
        return;
    std::size_t const i = *found;
    Effect& effect = m_effects[i];
    if (!effect.chunk || m_muted)
        return;
    Uint64 const now = m_clock ? m_clock() : SDL_GetTicks64();
    if (effect.last_start && now - *effect.last_start < static_cast<Uint64>(retrigger_ms))
        return;
    int const group = static_cast<int>(i);
    int channel = Mix_GroupAvailable(group);
    if (channel < 0)
        channel = Mix_GroupOldest(group);
    // Playing on a busy channel cuts what it played.
    if (Mix_PlayChannel(channel, effect.chunk, 0) >= 0)
        effect.last_start = now;
}

void Audio::play_music(std::string_view name) {
    auto const found = loop_named(name);
    if (!found)
        return;
    Mix_Music* loop = m_loops[*found].music;
    bool const going = m_music == found && Mix_PlayingMusic() && Mix_FadingMusic() != MIX_FADING_OUT;
    m_music = found;
    if (!loop || going)
        return;
    // SDL_mixer would wait, blocking the game, for a fading loop to end before starting
    // the next; the old loop stops at once instead, and the new one fades in.
    Mix_HaltMusic();
    Mix_FadeInMusic(loop, -1, music_fade_ms);
    apply_volume();
}

std::optional<std::string_view> Audio::music() const {
    if (!m_music)
        return std::nullopt;
    return m_loops[*m_music].name;
}

void Audio::stop_music() {
    m_music.reset();
    if (m_open && Mix_PlayingMusic())
        Mix_FadeOutMusic(music_fade_ms);
}

void Audio::set_music_volume(int volume) {
    m_music_volume = std::clamp(volume, 0, 100);
    apply_volume();
}

void Audio::set_effects_volume(int volume) {
    m_effects_volume = std::clamp(volume, 0, 100);
    apply_volume();
}

void Audio::set_volume(int volume) {
    m_music_volume = m_effects_volume = std::clamp(volume, 0, 100);
    apply_volume();
}

void Audio::set_muted(bool muted) {
    m_muted = muted;
    apply_volume();
}

void Audio::apply_volume() const {
    if (!m_open)
        return;
    // The master volume scales every channel, those allocated later too, and leaves the
    // music alone, which has its own.
    Mix_MasterVolume(m_muted ? 0 : mixer_level(m_effects_volume));
    Mix_VolumeMusic(m_muted ? 0 : mixer_level(m_music_volume));
}

} // namespace vorlix
