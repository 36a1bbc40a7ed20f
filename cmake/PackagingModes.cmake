# Run by cpack on the staged files before it packs them (CPACK_PRE_BUILD_SCRIPTS, set in
# cmake/Packaging.cmake): folders 0755 and files 0644, or 0755 for the program, whatever
# the umask of the build, so that packages made anywhere agree.
execute_process(COMMAND chmod -R u=rwX,go=rX ${CPACK_TEMPORARY_INSTALL_DIRECTORY} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "Cannot set the modes of the files staged in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
