# Installing the game, and packing it as a Debian package: the binary in bin/, its data in
# share/rings, the desktop's entry, icon, metainfo and manual page, the licence and README.
include(GNUInstallDirs)

set(RINGS_HOMEPAGE "https://example.org/rings" CACHE STRING
    "Home page named by the package and the metainfo (screenshots are under docs/ there)")

# The binary finds an installed data directory from its own place, so a moved prefix still works;
# the directory it was built for is the last resort.
set(RINGS_DATA_DIR ${CMAKE_INSTALL_FULL_DATADIR}/rings)
file(RELATIVE_PATH RINGS_BIN_TO_DATA ${CMAKE_INSTALL_FULL_BINDIR} ${RINGS_DATA_DIR})
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/app/data_paths.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    RINGS_DATA_DIR="${RINGS_DATA_DIR}" RINGS_BIN_TO_DATA="${RINGS_BIN_TO_DATA}")

include(cmake/icon.cmake)

# The README's ring pictures, refreshed by hand: cmake --build build --target ring_pictures.
add_executable(make_ring_pictures tools/make_ring_pictures.cpp tools/icon/png.cpp
    tools/icon/deflate.cpp)
target_include_directories(make_ring_pictures PRIVATE ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(make_ring_pictures PRIVATE rings_paint)
add_custom_target(ring_pictures
    COMMAND make_ring_pictures ${CMAKE_SOURCE_DIR}/docs
    COMMENT "Drawing the README's ring pictures into docs/")

configure_file(packaging/rings.6.in ${CMAKE_BINARY_DIR}/packaging/rings.6 @ONLY)
configure_file(packaging/rings-board.1.in ${CMAKE_BINARY_DIR}/packaging/rings-board.1 @ONLY)
configure_file(packaging/rings.metainfo.xml.in
    ${CMAKE_BINARY_DIR}/packaging/org.example.rings.metainfo.xml @ONLY)

# Three components: the program with what the desktop needs ("game"), the pictures and sounds
# ("data"), the same on every architecture, packed as rings-data, and the score server
# ("board"), packed as rings-board, which replays runs with those pictures.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME game)
install(TARGETS rings RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${RINGS_RUN_DIR}/bmp/ DESTINATION ${CMAKE_INSTALL_DATADIR}/rings/bmp
    COMPONENT data FILES_MATCHING PATTERN "*.bmp")
# The sounds, when the build makes them, live beside the bitmaps.
install(DIRECTORY ${RINGS_RUN_DIR}/sound/ DESTINATION ${CMAKE_INSTALL_DATADIR}/rings/sound
    COMPONENT data OPTIONAL FILES_MATCHING PATTERN "*.wav")
install(FILES packaging/rings.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${RINGS_ICON_DIR}/rings.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48x48 256x256)
    install(FILES ${RINGS_ICON_DIR}/${size}/rings.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps)
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/packaging/org.example.rings.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_BINARY_DIR}/packaging/rings.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES LICENSE README.md packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/rings-data
    COMPONENT data)
# The score server's programs are installed by src/board; its manual page and licence here.
install(FILES ${CMAKE_BINARY_DIR}/packaging/rings-board.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
    COMPONENT board)
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/rings-board
    COMPONENT board)

# cpack -G DEB: rings_<version>_<arch>.deb and rings-board_<version>_<arch>.deb with their
# library dependencies worked out by dpkg-shlibdeps, and rings-data_<version>_all.deb that both
# depend on.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rings)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Rings developers")
set(CPACK_PACKAGE_CONTACT "The Rings developers <rings@example.org>")
# CPack puts a package-wide summary before every package's own description: each package gives
# its synopsis as its description's first line instead.
set(RINGS_SUMMARY "arcade shooter with rings that split")
set(CPACK_PACKAGE_DESCRIPTION "Steer a ship and shoot the drifting rings: a hit splits a ring into four
smaller ones, bursts it into sparks, or bounces off. Hits in quick
succession build a combo. Twenty stages, with a best score kept for each.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${RINGS_HOMEPAGE})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game data board)
set(CPACK_DEBIAN_GAME_PACKAGE_NAME rings)
set(CPACK_DEBIAN_GAME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "rings-data (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DATA_PACKAGE_NAME rings-data)
set(CPACK_DEBIAN_DATA_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DATA_DESCRIPTION "pictures and sounds of the arcade shooter Rings
The bitmaps and the synthesized sound effects and music of Rings, the
same on every architecture; the game itself is in the package rings.")
set(CPACK_DEBIAN_GAME_DESCRIPTION "${RINGS_SUMMARY}
${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_BOARD_PACKAGE_NAME rings-board)
set(CPACK_DEBIAN_BOARD_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_BOARD_PACKAGE_DEPENDS "rings-data (= ${PROJECT_VERSION})")
# A server, not a game (lintian holds the games section to games).
set(CPACK_DEBIAN_BOARD_PACKAGE_SECTION net)
set(CPACK_DEBIAN_BOARD_DESCRIPTION "score server for the arcade shooter Rings
A board of best scores that ranks only what a replay proves: players send
the recordings of their runs, and the server replays each one headless
with the game's own code, in a sandboxed child process, and ranks the score
the replay reaches. It serves a JSON API, a page of every stage's board and,
optionally, the game's browser build. SQLite is the embedded default;
PostgreSQL lets several serving and verifying processes share one board.")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Debian wants the manual page and the changelog compressed; a plain install keeps them as they are.
configure_file(packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
configure_file(packaging/deb_staging.cmake.in ${CMAKE_BINARY_DIR}/packaging/deb_staging.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_BINARY_DIR}/packaging/deb_staging.cmake)
include(CPack)

if(TARGET rings_tests)
    target_compile_definitions(rings_tests PRIVATE
        RINGS_INSTALLED_DATA_DIR="${RINGS_DATA_DIR}")
endif()
