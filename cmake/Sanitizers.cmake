# AddressSanitizer (with LeakSanitizer) and UndefinedBehaviorSanitizer for the whole build.
if(VORLIX_SANITIZE)
    set(_vorlix_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_compile_options(${_vorlix_sanitizers})
    add_link_options(${_vorlix_sanitizers})
endif()
