#pragma once

// What differs between a desktop and a page, one function each. Each is written twice,
// in engine/platform/desktop/ and in engine/platform/web/, and the build compiles one of
// the two folders (CMakeLists.txt), so the differences sit side by side there rather than
// behind #ifdef across the engine.

#include <cstdint>
#include <filesystem>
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

// Waits `milliseconds`. A page never waits: its frames are paced by the browser.
void delay(std::uint32_t milliseconds);

// The frame loop.

// Called by Game::start once the game has begun. A page cannot block, so there the browser
// takes the frames over (one at each of its animation frames, within the game's frame cap)
// and this never returns; the caller's objects stay where they are for the frames to use.
// On a desktop and under node it returns at once, and the caller loops.
void hand_frames_over(Game& game);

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
// Renames `from` to `to` unless a file is there already; 0, or the error number (EEXIST when
// the name is taken). Never replaces a file.
int rename_without_replacing(std::filesystem::path const& from, std::filesystem::path const& to);

} // namespace host
} // namespace vorlix
