# corvanectl scan: reading cards from a reader's keyboard interface under a
# keyboard layout (libxkbcommon; the desktop's layout from the X server).
pkg_check_modules(XKBCOMMON REQUIRED IMPORTED_TARGET xkbcommon xkbcommon-x11 xcb)
target_sources(corvanectl_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../keyboard_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scan.cpp)
target_include_directories(corvanectl_app PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(corvanectl_app PUBLIC PkgConfig::XKBCOMMON)
