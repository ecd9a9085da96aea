// The sanitizer settings of a program that loads Qt WebEngine (a web view in the program, or
// the player plug-in): one source file of each such program says PLENWICK_WEB_ENGINE_CHECKS().
// Other programs keep these checks whole.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
// Qt WebEngine (Chromium) keeps objects of its own until the process ends, and its frames have
// no names to suppress by. The suppression also passes over what the program allocates when Qt
// WebEngine calls it (the page's URL scheme handler), which is why only these programs have it.
// Qt WebEngine also frees some of its own objects with a smaller size than it made them with,
// which the address checker would stop the program for.
#define PLENWICK_WEB_ENGINE_CHECKS()                                                                  \
  extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() { \
    return "leak:libQt6WebEngineCore.so\n";                                                           \
  }                                                                                                   \
  extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {      \
    return "new_delete_type_mismatch=0";                                                              \
  }
#else
#define PLENWICK_WEB_ENGINE_CHECKS()
#endif
