# The icon: an SVG, PNGs and a Windows .ico drawn by our own tool from the shapes the window
# icon uses, and the browser page's two PNGs in icon/page/ (scripts/web.sh copies them).
set(RINGS_ICON_DIR ${CMAKE_BINARY_DIR}/icon)
add_executable(make_icon tools/make_icon.cpp tools/icon/png.cpp tools/icon/deflate.cpp
    tools/icon/ico.cpp tools/icon/svg.cpp)
target_include_directories(make_icon PRIVATE ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(make_icon PRIVATE rings_core)
add_custom_command(
    OUTPUT ${RINGS_ICON_DIR}/rings.svg ${RINGS_ICON_DIR}/48x48/rings.png
        ${RINGS_ICON_DIR}/256x256/rings.png ${RINGS_ICON_DIR}/rings.ico
    COMMAND make_icon ${RINGS_ICON_DIR}
    DEPENDS make_icon
    COMMENT "Drawing the icon")
add_custom_command(
    OUTPUT ${RINGS_ICON_DIR}/page/icon-192.png ${RINGS_ICON_DIR}/page/icon-512.png
    COMMAND make_icon --page ${RINGS_ICON_DIR}/page
    DEPENDS make_icon
    COMMENT "Drawing the page's icons")
add_custom_target(rings_icon ALL
    DEPENDS ${RINGS_ICON_DIR}/rings.svg ${RINGS_ICON_DIR}/page/icon-192.png)

