#pragma once

// Sound effects and music loops, mixed by SDL_mixer. Audio is never a reason to stop the
// game: without a device it plays silently, a missing or broken file leaves only its own
// sound silent, and each problem is told once, in one line on the error stream. Nothing
// here ever writes to standard output.

#include <SDL_stdinc.h>
#include <array>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace vorlix {

// The effects, each for one event a player acts on or suffers; the file is
// sounds/<sound_name>.ogg under the asset root.
enum class Sound {
    SHOT,
    COIN_HIT_GOLD,
    COIN_HIT_WIZARD,
    WIZARD_TREMBLE,
    WIZARD_SHOT,
    SHOT_BLOCKED,
    LOSS,
    SHOPKEEPER_ARRIVES,
    SHOP_OPEN,
    SHOP_CLOSE,
    PURCHASE,
    PURCHASE_REFUSED,
    BUTTON,
    NEW_WAVE,
};
inline constexpr std::size_t sound_count = 14;

// The music loops: the start screen's and the game's.
enum class Music { MENU, PLAY };
inline constexpr std::size_t music_count = 2;

std::string_view sound_name(Sound sound); // "coin_hit_gold"
std::optional<Sound> sound_named(std::string_view name);
std::string_view music_name(Music music); // "music_menu"
std::optional<Music> music_named(std::string_view name);

// One at a time: SDL_mixer's state is global. Make it after the platform and let it go
// before, as the platform's end shuts SDL down (the other order is harmless too).
class Audio {
public:
    // Sound on at a moderate level.
    static constexpr int default_volume = 70;
    // A loop comes in and goes out over this long.
    static constexpr int music_fade_ms = 400;
    // The same effect asked for again within this long (one frame or two) is one sound:
    // five coins hit in one frame must not add up to a blast.
    static constexpr int retrigger_ms = 30;
    // At most this many of one effect ring at once; a new one cuts the oldest.
    static constexpr int voices_per_sound = 3;

    // Opens the default audio device and loads every effect and loop from the asset
    // root's "sounds" folder. Problems go to `err`, one line each.
    explicit Audio(std::FILE* err = stderr);
    ~Audio();
    Audio(Audio const&) = delete;
    Audio& operator=(Audio const&) = delete;

    // Whether a device is open; false means every call is silent.
    bool is_open() const { return m_open; }
    bool is_loaded(Sound sound) const;
    bool is_loaded(Music music) const;

    void play(Sound sound);

    // Loops `music`, fading it in, in place of any other; asking for the loop that plays
    // already keeps it going.
    void play_music(Music music);
    // Fades the loop out.
    void stop_music();
    // The loop asked for last, unless stopped since.
    std::optional<Music> music() const { return m_music; }

    // 0 (silent) to 100 (full); values outside are clamped. The scale is quadratic in
    // amplitude so that its steps sound about even: 50 is a quarter, -12 dB.
    void set_volume(int volume);
    int volume() const { return m_volume; }
    // Muting keeps the volume and lets the loop run on unheard.
    void set_muted(bool muted);
    bool muted() const { return m_muted; }
    void toggle_mute() { set_muted(!m_muted); }

    // SDL_mixer's level (0 to 128) for a volume of 0 to 100.
    static int mixer_level(int volume);
    // Where a sound's file lies: the asset root's sounds/<name>.ogg.
    static std::filesystem::path file(std::string_view name);

private:
    void open();
    void load_all();
    void apply_volume() const;
    void tell(std::string_view line) const;

    std::FILE* m_err;
    void* m_alsa = nullptr; // ALSA's library, held while its error handler is ours
    bool m_subsystem = false;
    bool m_mixer = false;
    bool m_open = false;
    std::array<Mix_Chunk*, sound_count> m_sounds{};
    std::array<std::optional<Uint64>, sound_count> m_last_start{};
    std::array<Mix_Music*, music_count> m_loops{};
    std::optional<Music> m_music;
    int m_volume = default_volume;
    bool m_muted = false;
};

} // namespace vorlix
