#pragma once

// Everything a browser does differently with the files kept between runs, in one place. A
// page's files live in memory: its home folder is an IndexedDB file system, read back
// before the game starts and copied out after each kept file is written. The browser's
// side is web/browser_storage.cpp; the desktop's, native/browser_storage.cpp, where the
// files are the disk's and these do nothing more than the kernel does. Each build compiles
// its own side only (CMakeLists.txt).

#include <filesystem>

namespace vorlix::browser_storage {

// Before anything reads a kept file: the home folder mounted on IndexedDB and its files read
// back (a page waits for them). Nothing under node, where replays keep nothing, nor on the
// desktop.
void open();

// After a kept file is written: the home folder copied to IndexedDB, in the background.
// Nothing on the desktop.
void keep();

// Renames `from` to `to` unless a file is there already; 0, or the error number (EEXIST when
// the name is taken). Never replaces a file.
int rename_without_replacing(std::filesystem::path const& from, std::filesystem::path const& to);

} // namespace vorlix::browser_storage
