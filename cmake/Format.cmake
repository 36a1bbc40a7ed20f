# `format` rewrites the sources with clang-format; `check-format` fails on any difference.
find_program(CLANG_FORMAT_EXE NAMES clang-format clang-format-14)
if(CLANG_FORMAT_EXE)
    file(GLOB_RECURSE _vorlix_format_sources CONFIGURE_DEPENDS
        ${PROJECT_SOURCE_DIR}/engine/*.h ${PROJECT_SOURCE_DIR}/engine/*.cpp
        ${PROJECT_SOURCE_DIR}/game/*.h ${PROJECT_SOURCE_DIR}/game/*.cpp
        ${PROJECT_SOURCE_DIR}/app/*.h ${PROJECT_SOURCE_DIR}/app/*.cpp
        ${PROJECT_SOURCE_DIR}/verify/*.h ${PROJECT_SOURCE_DIR}/verify/*.cpp
        ${PROJECT_SOURCE_DIR}/board/*.h ${PROJECT_SOURCE_DIR}/board/*.cpp
        ${PROJECT_SOURCE_DIR}/tests/*.h ${PROJECT_SOURCE_DIR}/tests/*.cpp
        ${PROJECT_SOURCE_DIR}/bench/*.h ${PROJECT_SOURCE_DIR}/bench/*.cpp
        ${PROJECT_SOURCE_DIR}/tools/fuzz/*.h ${PROJECT_SOURCE_DIR}/tools/fuzz/*.cpp)
    add_custom_target(format COMMAND ${CLANG_FORMAT_EXE} -i ${_vorlix_format_sources} VERBATIM)
    add_custom_target(check-format COMMAND ${CLANG_FORMAT_EXE} --dry-run --Werror ${_vorlix_format_sources} VERBATIM)
endif()
