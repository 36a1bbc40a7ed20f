#pragma once

// What differs between a desktop and a page, one function each. Each is written twice,
// in engine/platform/desktop/ and in engine/platform/web/, and the build compiles one of
// the two folders (CMakeLists.txt), so the differences sit side by side there rather than
// behind #ifdef across the engine.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vorlix {

class Game;

namespace fonts {
struct FaceName;
}

namespace host {

// SdlPlatform's window.

// Settles how frames reach the screen, before the window opens (true), or leaves it to
// SdlPlatform, which asks the display whether a GPU is behind it (false).
bool settle_presentation();
// Fits the window's size, asked for in `width` and `height`, to the display's usable area
// with room for a title bar.
void fit_to_display(int& width, int& height);
// SDL's window flags other than fullscreen.
std::uint32_t window_flags();
// Whether F11 and Alt+Enter switch the window to fullscreen and back.
bool switches_fullscreen();
// Whether fingers on a touch screen steer through the input map's touch zones (a page, on a
// phone); otherwise SDL makes them the mouse, as it always has on the desktop.
bool takes_touches();
// Whether the device's main pointer is a finger (a page on a phone or a tablet), known
// before any touch; never on the desktop.
bool pointer_is_a_finger();
// A page fills the screen by the browser's Fullscreen API, which grants it within a player's
// press: asks for it (or to leave it), and whether the page fills the screen now. None where
// the window switches itself (switches_fullscreen).
void fill_screen(bool on);
std::optional<bool> fills_screen();
// Tells the page whether a game is being played, so that its own buttons step aside then and
// a touch screen gets a pause button. Nothing on the desktop.
void tell_playing(bool playing);

// Waits `milliseconds`. A page never waits: its frames are paced by the browser.
void delay(std::uint32_t milliseconds);

// The frame loop.

// Whatever plays frame after frame: one game's run, or the program's runs one after another.
class Frames {
public:
    virtual ~Frames() = default;
    // One frame; false once the frames are over, everything they held let go of.
    virtual bool frame() = 0;
    // The game whose frame comes next: its clock and frame cap pace the frames.
    virtual Game& pacing() = 0;
    // Whether the next frame is played unseen (the games of a run before the one watched):
    // a page plays such frames one after another in a slice of its animation frame.
    virtual bool unseen() { return false; }
};

// Runs `frames` until one returns false. On a desktop and under node it loops and returns.
// A page cannot block, so there the browser calls each frame (one at each of its animation
// frames, within the frame cap, or as many unseen ones as fit in a slice of it); this never
// returns, the caller's objects stay where they are for the frames to use, and the program
// exits after the last frame.
void run_frames(Frames& frames);
// Whether run_frames paces the frames itself (a page, at the browser's animation frames):
// a game's clock then only measures them.
bool paces_frames();

// Files a player hands over.

// Files a player hands the program from outside its window (a file chosen or dropped onto
// a page), each copied into the program's own file system: the next one's path, if any.
// Never any on a desktop.
std::optional<std::filesystem::path> take_handed_file();
// Whether offer_file can hand files to the player.
bool offers_files();
// Hands the file at `path` to the player under `name` (a page's download); false when it
// cannot be read. Nothing on a desktop, whose player has the file on disk already.
bool offer_file(std::filesystem::path const& path, std::string const& name);

// The file of `face`, or a FatalError that begins with `not_found`.
std::string face_file(fonts::FaceName const& face, std::string const& not_found);

// The files kept between runs. A page's files live in memory: its home folder is an
// IndexedDB file system, read back before the game starts and copied out after each kept
// file is written; a desktop's are the disk's.

// Before anything reads a kept file, once the program's name is known. A page has read its
// files back before main (engine/platform/web/browser_storage.js): this tells a problem met
// there, or that another tab holds the files and this one keeps nothing. Nothing under node,
// where replays keep nothing, nor on the desktop.
void open_kept_files();
// After a kept file is written: the home folder copied to IndexedDB, in the background, by the
// tab that holds the files. Nothing on the desktop.
void keep_files();
// Whether the files written now outlast the run: always on the desktop; in a page, only
// in the tab that holds the files.
bool files_last();
// Renames `from` to `to` unless a file is there already; 0, or the error number (EEXIST when
// the name is taken). Never replaces a file.
int rename_without_replacing(std::filesystem::path const& from, std::filesystem::path const& to);

} // namespace host
} // namespace vorlix
