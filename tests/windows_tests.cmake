# The unit tests as a Windows program, rings_tests.exe, run under Wine by .ci/stages/80-windows.sh.
# GoogleTest comes from Debian's own source (libgtest-dev ships it), built by the cross compiler.
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

file(GLOB UNIT_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/unit/*.cpp)
list(FILTER UNIT_TEST_SOURCES EXCLUDE REGEX "/unit/sdl_[^/]*\\.cpp$")
# What only POSIX has, left out here by name: processes forked and killed mid-save, FIFOs and
# links to devices in a file's place, permission bits and owners (the best scores' and the
# proofs' places), /dev/full, and the Linux install layout of the data lookup. The proofs are
# compared file for file by tests/windows/replay.sh; saves side by side are also tested as
# threads (best_scores_threads_test.cpp), which run here.
set(POSIX_ONLY_TESTS
    best_scores_kill_test.cpp
    best_scores_posix_test.cpp
    data_paths_test.cpp
    output_files_test.cpp
    proof_test.cpp
    script_posix_test.cpp
    sound_files_test.cpp
    test_processes_posix.cpp)
foreach(test ${POSIX_ONLY_TESTS})
    list(REMOVE_ITEM UNIT_TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/unit/${test})
endforeach()

add_executable(rings_tests ${UNIT_TEST_SOURCES})
target_link_libraries(rings_tests PRIVATE rings_core rings_paint rings_synth gtest gtest_main)
add_dependencies(rings_tests rings_art rings_sound)
# g++ 12 at -O2 and up takes "literal" + std::string temporaries, which the tests build messages
# and expected lines from, for overlapping copies (-Wrestrict, a known false alarm of that
# compiler); the game's own code is built with every warning.
target_compile_options(rings_tests PRIVATE -Wno-restrict)
target_compile_definitions(rings_tests PRIVATE
    RINGS_RUN_DIR="${RINGS_RUN_DIR}"
    RINGS_BINARY="$<TARGET_FILE:rings>"
    RINGS_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    RINGS_INSTALLED_DATA_DIR="")
