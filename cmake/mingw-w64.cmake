# Cross-building for 64-bit Windows with Debian's mingw-w64 (the -posix compilers, whose C++
# library has threads, which GoogleTest needs). The build-time generators (make_art, make_sound,
# make_icon) are Windows programs too, run through Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(RINGS_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${RINGS_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RINGS_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${RINGS_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${RINGS_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
# No libgcc, libstdc++ or winpthread DLLs to ship: all linked in (SDL2 stays a DLL, linked
# through its import library).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
