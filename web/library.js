// JavaScript helpers that SDL's audio calls but does not ask the linker for (Emscripten's
// own SDL2 port asks for them): the audio context resumes at the player's first input.
mergeInto(LibraryManager.library, {
  vorlix_sdl_helpers__deps: ['$autoResumeAudioContext', '$dynCall'],
  vorlix_sdl_helpers: function() {},
});
