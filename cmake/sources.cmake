# The game's sources by room, read by the native build (CMakeLists.txt) and the browser's
# (web/CMakeLists.txt), so both build the same files and a new one needs no edit. RINGS_ROOT names
# the tree; RINGS_TARGET_SYSTEM is posix, windows or web (the browser, whose system is POSIX).
#   RINGS_CORE_SOURCES   the game, app, the SDL-free core services and sound, with the system's
#                        side of the platform seams (platform/posix or platform/windows) and,
#                        for the browser, its backend (platform/web)
#   RINGS_SDL_SOURCES    the SDL backend (platform/sdl), a library of its own
#   RINGS_SUBMIT_SOURCES --submit's HTTP client (app/submit_*)
set(RINGS_SRC ${RINGS_ROOT}/src)
file(GLOB RINGS_CORE_SOURCES CONFIGURE_DEPENDS
    ${RINGS_SRC}/app/*.cpp
    ${RINGS_SRC}/platform/core/*.cpp
    ${RINGS_SRC}/platform/sound/*.cpp
    ${RINGS_SRC}/scenes/*.cpp
    ${RINGS_SRC}/game/*.cpp)
# Each system's side of the platform seams. The POSIX-only files of app/ are left out on
# Windows, which answers their seams from platform/windows.
if(RINGS_TARGET_SYSTEM STREQUAL "windows")
    file(GLOB RINGS_SYSTEM_SOURCES CONFIGURE_DEPENDS ${RINGS_SRC}/platform/windows/*.cpp)
    list(REMOVE_ITEM RINGS_CORE_SOURCES ${RINGS_SRC}/app/atomic_file.cpp
        ${RINGS_SRC}/app/stop_signals.cpp)
else()
    file(GLOB RINGS_SYSTEM_SOURCES CONFIGURE_DEPENDS ${RINGS_SRC}/platform/posix/*.cpp)
endif()
if(RINGS_TARGET_SYSTEM STREQUAL "web")
    file(GLOB RINGS_WEB_BACKEND_SOURCES CONFIGURE_DEPENDS ${RINGS_SRC}/platform/web/*.cpp)
    list(APPEND RINGS_SYSTEM_SOURCES ${RINGS_WEB_BACKEND_SOURCES})
endif()
list(APPEND RINGS_CORE_SOURCES ${RINGS_SYSTEM_SOURCES})
file(GLOB RINGS_SDL_SOURCES CONFIGURE_DEPENDS ${RINGS_SRC}/platform/sdl/*.cpp)
file(GLOB RINGS_SUBMIT_SOURCES CONFIGURE_DEPENDS ${RINGS_SRC}/app/submit_*.cpp)
# The entry points: main.cpp is the desktop program's, web_*.cpp the page's.
list(REMOVE_ITEM RINGS_CORE_SOURCES ${RINGS_SRC}/app/main.cpp ${RINGS_SUBMIT_SOURCES})
if(NOT RINGS_TARGET_SYSTEM STREQUAL "web")
    list(FILTER RINGS_CORE_SOURCES EXCLUDE REGEX "/src/app/web_[^/]*\\.cpp$")
endif()
# The X server's loss is watched through Xlib; Windows has a file of its own for it.
if(RINGS_TARGET_SYSTEM STREQUAL "windows")
    list(REMOVE_ITEM RINGS_SDL_SOURCES ${RINGS_SRC}/platform/sdl/sdl_display_loss.cpp)
else()
    list(REMOVE_ITEM RINGS_SDL_SOURCES ${RINGS_SRC}/platform/sdl/sdl_display_loss_windows.cpp)
endif()
