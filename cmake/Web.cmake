# The browser build (Emscripten): the libraries come from the prefix that tools/web.sh
# builds from Debian's source packages, the pictures and the font are packed into
# vorlix.data, and the page is web/index.html with the project's version filled in.

find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_image CONFIG REQUIRED)
find_package(SDL2_ttf CONFIG REQUIRED)
find_package(SDL2_mixer CONFIG REQUIRED)
find_package(fmt CONFIG REQUIRED)
# Static builds name their targets -static; the game links the plain names.
foreach(library IN ITEMS SDL2 SDL2_image SDL2_ttf SDL2_mixer)
    if(NOT TARGET ${library}::${library})
        add_library(${library}::${library} ALIAS ${library}::${library}-static)
    endif()
endforeach()

# inih is one C file in the prefix, no pkg-config of the host.
find_library(VORLIX_INIH_LIBRARY inih REQUIRED)
find_path(VORLIX_INIH_INCLUDE ini.h REQUIRED)
add_library(PkgConfig::INIH STATIC IMPORTED)
set_target_properties(PkgConfig::INIH PROPERTIES IMPORTED_LOCATION ${VORLIX_INIH_LIBRARY}
                      INTERFACE_INCLUDE_DIRECTORIES ${VORLIX_INIH_INCLUDE})
# Fonts come packed instead of through fontconfig.
add_library(PkgConfig::FONTCONFIG INTERFACE IMPORTED)

# The face the game draws with, taken from the build machine's fonts-dejavu-core and cut
# down to the characters the game can show (a tenth of its size), checked glyph by glyph.
find_file(VORLIX_FULL_FONT DejaVuSans-Bold.ttf PATHS /usr/share/fonts/truetype/dejavu REQUIRED
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_program(VORLIX_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(VORLIX_WEB_FONT ${CMAKE_BINARY_DIR}/fonts/DejaVuSans-Bold.ttf)
file(GLOB_RECURSE VORLIX_TEXT_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/app/*.cpp ${PROJECT_SOURCE_DIR}/app/*.h
     ${PROJECT_SOURCE_DIR}/game/*.cpp ${PROJECT_SOURCE_DIR}/game/*.h ${PROJECT_SOURCE_DIR}/engine/*.cpp
     ${PROJECT_SOURCE_DIR}/engine/*.h)
add_custom_command(
    OUTPUT ${VORLIX_WEB_FONT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fonts
    COMMAND ${VORLIX_PYTHON} ${PROJECT_SOURCE_DIR}/tools/web/subset_font.py ${VORLIX_FULL_FONT} ${VORLIX_WEB_FONT}
            ${PROJECT_SOURCE_DIR}/app ${PROJECT_SOURCE_DIR}/game ${PROJECT_SOURCE_DIR}/engine
    DEPENDS ${PROJECT_SOURCE_DIR}/tools/web/subset_font.py ${VORLIX_FULL_FONT} ${VORLIX_TEXT_SOURCES}
    COMMENT "Cutting the font down to the game's characters"
    VERBATIM)
add_custom_target(vorlix_web_font DEPENDS ${VORLIX_WEB_FONT})

# The pictures packed with their PNG compression tightened (the same pixels, smaller).
find_program(VORLIX_OPTIPNG optipng PATHS /usr/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_program(VORLIX_ZOPFLIPNG zopflipng PATHS /usr/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(VORLIX_WEB_ASSETS ${CMAKE_BINARY_DIR}/packed-assets)
file(GLOB_RECURSE VORLIX_ASSET_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*)
list(FILTER VORLIX_ASSET_FILES EXCLUDE REGEX "/src/")
add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/packed-assets.stamp
    COMMAND ${VORLIX_PYTHON} ${PROJECT_SOURCE_DIR}/tools/web/pack_assets.py ${PROJECT_SOURCE_DIR}/assets
            ${VORLIX_WEB_ASSETS} ${CMAKE_BINARY_DIR}/packed-assets.stamp
    DEPENDS ${PROJECT_SOURCE_DIR}/tools/web/pack_assets.py ${PROJECT_SOURCE_DIR}/tools/pictures/png_io.py
            ${VORLIX_ASSET_FILES}
    COMMENT "Packing the pictures and sounds"
    VERBATIM)
add_custom_target(vorlix_web_assets DEPENDS ${CMAKE_BINARY_DIR}/packed-assets.stamp)
# What the game's link packs: a change to either means a new link.
set(VORLIX_WEB_PACKED ${VORLIX_WEB_FONT} ${CMAKE_BINARY_DIR}/packed-assets.stamp)

# Optimised for size: what a player downloads first is what a page waits for (docs/web.md
# has the figures against -O3).
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG")
# Emscripten's -Os also passes -fno-inline-functions, so that nothing but what is marked
# inline is inlined: every std::max, accessor and RefPtr copy stays a call, many through the
# exceptions' JavaScript wrappers. The engine and the rules, where a frame's time goes, are
# built for speed instead, with clang's inlining given back (-O2 alone keeps the
# -fno-inline-functions, and is then three times slower): the late-wave frame in less than
# half the time for a few KB of brotli (the menus and the rest of app/ stay as they were).
# -Oz at the link slows SDL's blits, which it optimises too.
file(GLOB_RECURSE VORLIX_WEB_FRAME_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/engine/*.cpp
     ${PROJECT_SOURCE_DIR}/game/*.cpp)
set(VORLIX_WEB_FRAME_OPTIONS -O2 -finline-functions)
set_source_files_properties(${VORLIX_WEB_FRAME_SOURCES} PROPERTIES COMPILE_OPTIONS "${VORLIX_WEB_FRAME_OPTIONS}")
# Without WebAssembly's own exceptions (Debian's Emscripten predates them), every call that
# might throw inside a scope with something to destroy goes out to a JavaScript wrapper and
# back: more than half the late-wave frame's ticks and collisions. An exception in this game
# stops it (a broken contract, a failing outside world), so the frame's code needs no
# clean-up on an exception's way out: it is built ignoring them. A throw still reaches the
# catch of the page's frame loop, which reports it. What catches and goes on (the replays,
# the page's files) is in engine/platform and stays as it is; so does the font's set-up.
set(VORLIX_WEB_UNWOUND_SOURCES ${VORLIX_WEB_FRAME_SOURCES})
list(FILTER VORLIX_WEB_UNWOUND_SOURCES EXCLUDE REGEX "/engine/(platform/|fonts\\.cpp$)")
foreach(source IN LISTS VORLIX_WEB_UNWOUND_SOURCES)
    file(STRINGS ${source} catches REGEX "catch *\\(")
    if(catches)
        message(FATAL_ERROR "${source} catches exceptions: the page's build would ignore them there")
    endif()
endforeach()
set_source_files_properties(${VORLIX_WEB_UNWOUND_SOURCES} PROPERTIES COMPILE_OPTIONS
                            "${VORLIX_WEB_FRAME_OPTIONS};-fignore-exceptions")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE "-Os")

# The page's leaner FreeType and SDL_image (tools/web.sh builds them beside the prefix), named
# before the prefix's so that the linker takes theirs.
list(GET CMAKE_FIND_ROOT_PATH 0 VORLIX_WEB_PREFIX)
get_filename_component(VORLIX_WEB_LEAN ${VORLIX_WEB_PREFIX}/../lean/lib ABSOLUTE)
set(VORLIX_WEB_LEAN_LIBRARIES)
if(EXISTS ${VORLIX_WEB_LEAN}/libfreetype.a AND EXISTS ${VORLIX_WEB_LEAN}/libSDL2_image.a)
    set(VORLIX_WEB_LEAN_LIBRARIES ${VORLIX_WEB_LEAN}/libfreetype.a ${VORLIX_WEB_LEAN}/libSDL2_image.a)
endif()

# WebAssembly's vector instructions, for the blend kernel (engine/core/blend.h), and bulk
# memory, so that a memcpy is one instruction where Emscripten's libc calls out to
# JavaScript from 512 bytes on. Every browser since 2023 has both (Safari from 16.4); a
# module that uses them does not load without them, as one without WebAssembly.
add_compile_options(-fexceptions -msimd128 -mbulk-memory)
set(VORLIX_WEB_LINK_OPTIONS
    ${VORLIX_WEB_LEAN_LIBRARIES}
    -fexceptions
    -sALLOW_MEMORY_GROWTH=1
    -sENVIRONMENT=web,node
    -sEXPORTED_RUNTIME_METHODS=FS
    -lidbfs.js
    # The saved files read back before main, by the one tab that holds them.
    "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/engine/platform/web/browser_storage.js"
    # JavaScript helpers SDL's audio calls (the context waits for the player's first input).
    "SHELL:--js-library ${PROJECT_SOURCE_DIR}/web/library.js"
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=vorlix_sdl_helpers
    "SHELL:--preload-file ${VORLIX_WEB_ASSETS}@/assets"
    "SHELL:--preload-file ${VORLIX_WEB_FONT}@/fonts/DejaVuSans-Bold.ttf")

# The benchmarks built for the browser run under node, with the same packed files.
set(VORLIX_WEB_NODE_LINK_OPTIONS
    -fexceptions
    -sALLOW_MEMORY_GROWTH=1
    -sENVIRONMENT=node
    "SHELL:--preload-file ${VORLIX_WEB_ASSETS}@/assets"
    "SHELL:--preload-file ${VORLIX_WEB_FONT}@/fonts/DejaVuSans-Bold.ttf")

configure_file(${PROJECT_SOURCE_DIR}/web/index.html ${CMAKE_BINARY_DIR}/index.html @ONLY)
# The page's worker names its cache after the version too (tools/web.sh adds the files' id).
configure_file(${PROJECT_SOURCE_DIR}/web/sw.js ${CMAKE_BINARY_DIR}/sw.js @ONLY)
