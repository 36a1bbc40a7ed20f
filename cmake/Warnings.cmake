# Every target of ours compiles with the same warnings; keep them clean.
function(vorlix_set_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(VORLIX_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
