# The Windows build, cross-built by scripts/windows.sh: rings.exe carries the icon and version
# information and finds its data beside itself; SDL2.dll is copied beside it. The zip and the
# installer are made by scripts/windows.sh from build/windows-obj/run.

# No installed prefix on Windows: the data is beside the program.
set(RINGS_DATA_DIR "")
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/app/data_paths.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    RINGS_DATA_DIR="" RINGS_BIN_TO_DATA="")
# CommandLineToArgvW, for the UTF-8 command line.
target_link_libraries(rings_core PUBLIC shell32)

include(cmake/icon.cmake)
configure_file(packaging/windows/rings.rc.in ${CMAKE_BINARY_DIR}/packaging/rings.rc @ONLY)
target_sources(rings PRIVATE ${CMAKE_BINARY_DIR}/packaging/rings.rc)
set_source_files_properties(${CMAKE_BINARY_DIR}/packaging/rings.rc PROPERTIES
    OBJECT_DEPENDS ${RINGS_ICON_DIR}/rings.ico)
add_dependencies(rings rings_icon)

add_custom_command(TARGET rings POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:SDL2::SDL2> ${RINGS_RUN_DIR}
    COMMENT "Copying SDL2.dll beside rings.exe")
