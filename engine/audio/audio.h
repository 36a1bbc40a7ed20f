#pragma once

// Sound effects and music loops, mixed by SDL_mixer. Audio is never a reason to stop the
// game: without a device it plays silently, a missing or broken file leaves only its own
// sound silent, and each problem is told once, in one line on the error stream. Nothing
// here ever writes to standard output.

#include <SDL_stdinc.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace vorlix {

// The sounds an application plays, by name: short effects and music loops, each the
// file sounds/<name>.ogg under the asset root. Names are unique within each list.
struct SoundNames {
    std::vector<std::string> effects;
    std::vector<std::string> loops;
};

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

    // Opens the default audio device and loads every effect and loop named, in their
    // order, from the asset root's "sounds" folder. Problems go to `err`, one line each.
    explicit Audio(SoundNames names, std::FILE* err = stderr);
    ~Audio();
    Audio(Audio const&) = delete;
    Audio& operator=(Audio const&) = delete;

    // Whether a device is open; false means every call is silent.
    bool is_open() const { return m_open; }
    // Whether the effect or loop of that name is ready to play.
    bool is_loaded(std::string_view name) const;

    // A name that was not given is told once, and stays silent.
    void play(std::string_view effect);
    // The milliseconds a retrigger is told by: SDL's clock unless given (a test gives the
    // mixer's own count, so that the spacing it hears is the spacing it asked for).
    void set_clock(std::function<std::uint64_t()> clock) { m_clock = std::move(clock); }

    // Loops `loop`, fading it in, in place of any other; asking for the loop that plays
    // already keeps it going.
    void play_music(std::string_view loop);
    // Fades the loop out.
    void stop_music();
    // The loop asked for last, unless stopped since.
    std::optional<std::string_view> music() const;

    // 0 (silent) to 100 (full); values outside are clamped. The scale is quadratic in
    // amplitude so that its steps sound about even: 50 is a quarter, -12 dB. The loops and
    // the effects have volumes of their own; set_volume sets both.
    void set_music_volume(int volume);
    void set_effects_volume(int volume);
    void set_volume(int volume);
    int music_volume() const { return m_music_volume; }
    int effects_volume() const { return m_effects_volume; }
    // Muting keeps the volumes, silences both and lets the loop run on unheard.
    void set_muted(bool muted);
    bool muted() const { return m_muted; }
    void toggle_mute() { set_muted(!m_muted); }

    // SDL_mixer's level (0 to 128) for a volume of 0 to 100.
    static int mixer_level(int volume);
    // Where a sound's file lies: the asset root's sounds/<name>.ogg.
    static std::filesystem::path file(std::string_view name);

private:
    struct Effect {
        std::string name;
        Mix_Chunk* chunk = nullptr;
        std::optional<Uint64> last_start;
    };
    struct Loop {
        std::string name;
        Mix_Music* music = nullptr;
    };

    void open();
    void load_all();
    void apply_volume() const;
    void tell(std::string_view line) const;
    // The index of the effect or loop named; nullopt (told once) for a name not given.
    std::optional<std::size_t> effect_named(std::string_view name);
    std::optional<std::size_t> loop_named(std::string_view name);
    bool is_new_unknown(std::string const& told);

    std::FILE* m_err;
    std::function<std::uint64_t()> m_clock;
    void* m_alsa = nullptr; // ALSA's library, held while its error handler is ours
    bool m_subsystem = false;
    bool m_mixer = false;
    bool m_open = false;
    // Indexed as the names were given; an effect's index is also its mixer group.
    std::vector<Effect> m_effects;
    std::vector<Loop> m_loops;
    std::optional<std::size_t> m_music;
    // The unknown names told already, so each is told once.
    std::vector<std::string> m_unknown_told;
    int m_music_volume = default_volume;
    int m_effects_volume = default_volume;
    bool m_muted = false;
};

} // namespace vorlix
