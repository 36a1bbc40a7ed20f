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

add_compile_options(-fexceptions)
set(VORLIX_WEB_LINK_OPTIONS
    -fexceptions
    # The game's blocking frame loop runs as it is; each wait hands the browser a turn.
    -sASYNCIFY
    -sALLOW_MEMORY_GROWTH=1
    -sENVIRONMENT=web,node
    -sEXPORTED_RUNTIME_METHODS=FS
    -lidbfs.js
    # JavaScript helpers SDL's audio calls (the context waits for the player's first input).
    "SHELL:--js-library ${PROJECT_SOURCE_DIR}/web/library.js"
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=vorlix_sdl_helpers
    "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets@/assets"
    "SHELL:--exclude-file */src"
    "SHELL:--preload-file ${VORLIX_WEB_FONT}@/fonts/DejaVuSans-Bold.ttf"
    "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/packaging/icons/128.png@/icon.png")

configure_file(${PROJECT_SOURCE_DIR}/web/index.html ${CMAKE_BINARY_DIR}/index.html @ONLY)
