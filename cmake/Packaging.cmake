# The installed layout, the files a package carries beside the game (the manual page, the
# changelog, the copyright file, the metainfo with its releases), and the packages made by
# CPack. Included from the top CMakeLists.txt once the program's target exists; not in the
# browser build.
#
# Three install components:
#   program   <prefix>/bin/vorlix: `cmake --install` and the .tar.gz
#   games     <prefix>/games/vorlix, where Debian puts games: the .deb only
#   share     everything under <prefix>/share
# `cmake --install` without --component installs program and share.

set(VORLIX_APP_ID io.github.vorlix.Vorlix)
set(VORLIX_MAINTAINER "The Vorlix developers <vorlix@example.org>")

# A package's build names no folder of the machine that built it: the sources' and the
# build's paths (in assertion messages, say) are written relative, and the development
# tree's asset paths are left out (see the top CMakeLists.txt).
if(VORLIX_PACKAGE_BUILD)
    if(VORLIX_BUILD_TESTS)
        message(FATAL_ERROR "VORLIX_PACKAGE_BUILD makes a program that finds its pictures only once "
                            "installed, which the tests cannot run: add -DVORLIX_BUILD_TESTS=OFF")
    endif()
    target_compile_options(vorlix_engine PUBLIC -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
                           -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
endif()

find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(VORLIX_SCDOC scdoc)
find_program(VORLIX_GZIP gzip)
if(NOT VORLIX_SCDOC OR NOT VORLIX_GZIP)
    message(FATAL_ERROR "scdoc and gzip make the manual page (Debian's packages scdoc and gzip): "
                        "run bash tools/setup.sh")
endif()

# The manual page's date: SOURCE_DATE_EPOCH when set (tools/release.sh sets it to the
# commit's date), else the last commit's date, else today.
set(VORLIX_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(NOT VORLIX_SOURCE_DATE_EPOCH)
    execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE VORLIX_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE VORLIX_GIT_STATUS ERROR_QUIET)
    if(NOT VORLIX_GIT_STATUS EQUAL 0 OR NOT VORLIX_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
        string(TIMESTAMP VORLIX_SOURCE_DATE_EPOCH "%s" UTC)
    endif()
endif()

# Made from the tree's own sources on every build: NEWS.md's newest version must be the
# project's, or the build stops saying so.
set(VORLIX_PACKAGING_DIR ${PROJECT_BINARY_DIR}/packaging)
set(VORLIX_RELEASE_FILES ${PROJECT_SOURCE_DIR}/packaging/release_files.py)
configure_file(packaging/vorlix.6.scd.in ${VORLIX_PACKAGING_DIR}/vorlix.6.scd @ONLY)
add_custom_command(
    OUTPUT ${VORLIX_PACKAGING_DIR}/vorlix.6.gz
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${VORLIX_SOURCE_DATE_EPOCH} ${Python3_EXECUTABLE}
            ${VORLIX_RELEASE_FILES} manpage ${VORLIX_SCDOC} ${VORLIX_PACKAGING_DIR}/vorlix.6.scd
            ${VORLIX_PACKAGING_DIR}/vorlix.6.gz
    DEPENDS ${VORLIX_PACKAGING_DIR}/vorlix.6.scd ${VORLIX_RELEASE_FILES}
    COMMENT "Making the manual page vorlix(6)"
    VERBATIM)
add_custom_command(
    OUTPUT ${VORLIX_PACKAGING_DIR}/changelog.gz
    COMMAND ${Python3_EXECUTABLE} ${VORLIX_RELEASE_FILES} changelog ${PROJECT_SOURCE_DIR}/NEWS.md
            ${PROJECT_VERSION} ${VORLIX_MAINTAINER} ${VORLIX_PACKAGING_DIR}/changelog.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/NEWS.md ${VORLIX_RELEASE_FILES}
    COMMENT "Making the changelog from NEWS.md"
    VERBATIM)
add_custom_command(
    OUTPUT ${VORLIX_PACKAGING_DIR}/${VORLIX_APP_ID}.metainfo.xml
    COMMAND ${Python3_EXECUTABLE} ${VORLIX_RELEASE_FILES} metainfo ${PROJECT_SOURCE_DIR}/NEWS.md
            ${PROJECT_VERSION} ${PROJECT_SOURCE_DIR}/packaging/${VORLIX_APP_ID}.metainfo.xml.in
            ${VORLIX_PACKAGING_DIR}/${VORLIX_APP_ID}.metainfo.xml
    DEPENDS ${PROJECT_SOURCE_DIR}/NEWS.md ${PROJECT_SOURCE_DIR}/packaging/${VORLIX_APP_ID}.metainfo.xml.in
            ${VORLIX_RELEASE_FILES}
    COMMENT "Making the metainfo's releases from NEWS.md"
    VERBATIM)
add_custom_command(
    OUTPUT ${VORLIX_PACKAGING_DIR}/copyright
    COMMAND ${Python3_EXECUTABLE} ${VORLIX_RELEASE_FILES} copyright ${PROJECT_SOURCE_DIR}/LICENSE Vorlix
            ${VORLIX_MAINTAINER} ${PROJECT_HOMEPAGE_URL} ${VORLIX_PACKAGING_DIR}/copyright
    DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${VORLIX_RELEASE_FILES}
    COMMENT "Making the copyright file from LICENSE"
    VERBATIM)
add_custom_target(
    vorlix_package_files ALL
    DEPENDS ${VORLIX_PACKAGING_DIR}/vorlix.6.gz ${VORLIX_PACKAGING_DIR}/changelog.gz
            ${VORLIX_PACKAGING_DIR}/${VORLIX_APP_ID}.metainfo.xml ${VORLIX_PACKAGING_DIR}/copyright)

# The program finds its pictures and sounds in ../share/vorlix/assets from bin/ or games/;
# their sources (assets/src, assets/sounds/src) stay behind.
install(TARGETS vorlix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(TARGETS vorlix RUNTIME DESTINATION games COMPONENT games EXCLUDE_FROM_ALL)
install(DIRECTORY assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vorlix/assets COMPONENT share
        PATTERN "src" EXCLUDE)

# The desktop's conventions, all under one id: the menu entry, the icon theme's sizes
# and the software centre's description.
install(FILES packaging/${VORLIX_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT share)
install(FILES ${VORLIX_PACKAGING_DIR}/${VORLIX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT share)
install(FILES packaging/icon.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${VORLIX_APP_ID}.svg COMPONENT share)
foreach(size IN ITEMS 48 64 128 256 512)
    install(FILES packaging/icons/${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${VORLIX_APP_ID}.png COMPONENT share)
endforeach()

# Debian's places: the manual page in section 6 (games), the copyright file and the
# changelog (a native package's changelog.gz).
install(FILES ${VORLIX_PACKAGING_DIR}/vorlix.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT share)
install(FILES ${VORLIX_PACKAGING_DIR}/copyright ${VORLIX_PACKAGING_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vorlix COMPONENT share)

# Packages: `cpack -G DEB` and `cpack -G TGZ` in a release build (tools/release.sh makes
# both, reproducibly). The .deb installs under /usr with the program in /usr/games; the
# archive holds vorlix-<version>-Linux/ with bin/ and share/ in it.
set(CPACK_PACKAGE_NAME vorlix)
set(CPACK_PACKAGE_VENDOR "The Vorlix developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Arcade game: steer a fire and shoot dragons at waves of coins")
set(CPACK_PACKAGE_DESCRIPTION "A small 2D arcade game. Your fire shoots dragons at waves of gold and
wizard coins; between waves a shopkeeper sells upgrades.")
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR TGZ)
# Regular expressions, written once more into CPackSourceConfig.cmake: hence the four backslashes.
set(CPACK_SOURCE_IGNORE_FILES "^${PROJECT_SOURCE_DIR}/\\\\.git/" "^${PROJECT_SOURCE_DIR}/build/"
    "^${PROJECT_SOURCE_DIR}/dist/")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The components go into one package each time; cmake/PackagingComponents.cmake picks them
# for each kind of package.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PackagingComponents.cmake)
# The staged files' modes set whatever the umask (cmake/PackagingModes.cmake).
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackagingModes.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VORLIX_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' packages come from dpkg-shlibdeps; the font is found at run time
# through fontconfig, so nothing links to it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
include(CPack)
