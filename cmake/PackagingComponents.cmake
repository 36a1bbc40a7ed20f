# Read by cpack for each kind of package it makes (CPACK_PROJECT_CONFIG_FILE, set in
# cmake/Packaging.cmake): the .deb puts the program where Debian puts games, /usr/games;
# the archive keeps it in bin/, as `cmake --install` does, inside a folder named after the
# archive.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_COMPONENTS_ALL games share)
else()
    set(CPACK_COMPONENTS_ALL program share)
    set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
