# Both reader libraries with their soname links, their headers, and what a
# developer builds against them with: pkg-config files and the RfidReader
# CMake package (targets RfidReader::pellix and RfidReader::tarrow).
include(CMakePackageConfigHelpers)

set(READER_RUNTIME_PACKAGE librfid-reader${PROJECT_VERSION_MAJOR})

install(TARGETS pellix tarrow EXPORT RfidReaderTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
    COMPONENT libraries
    NAMELINK_COMPONENT development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES
    ${PROJECT_SOURCE_DIR}/readerlib/include/pellix.h
    ${PROJECT_SOURCE_DIR}/lfreaderlib/include/tarrow.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT development)

# A CMake package: the targets exported as <name>Targets under <name>::,
# with its config file (developer/<name>Config.cmake.in) and a version file
# that takes any version of the same major, in lib/cmake/<name>.
function(reader_install_cmake_package name)
  cmake_parse_arguments(ARG "" "COMPONENT" "" ${ARGN})
  set(dir ${CMAKE_INSTALL_LIBDIR}/cmake/${name})
  install(EXPORT ${name}Targets NAMESPACE ${name}:: DESTINATION ${dir} COMPONENT ${ARG_COMPONENT})
  configure_package_config_file(developer/${name}Config.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/${name}Config.cmake
    INSTALL_DESTINATION ${dir})
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/${name}ConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES
      ${CMAKE_CURRENT_BINARY_DIR}/${name}Config.cmake
      ${CMAKE_CURRENT_BINARY_DIR}/${name}ConfigVersion.cmake
    DESTINATION ${dir} COMPONENT ${ARG_COMPONENT})
endfunction()
reader_install_cmake_package(RfidReader COMPONENT development)

# pkg-config files name their prefix, which is only known when installing
# (cmake --install --prefix, CPack's /usr): they are written then.
function(reader_install_pkgconfig name)
  cmake_parse_arguments(ARG "" "COMPONENT" "" ${ARGN})
  if(NOT ARG_COMPONENT)
    set(ARG_COMPONENT development)
  endif()
  set(template ${CMAKE_CURRENT_BINARY_DIR}/${name}.pc.in)
  set(PC_PREFIX "@PC_PREFIX@")  # left for install time
  configure_file(developer/${name}.pc.in ${template} @ONLY)
  install(CODE "
    set(PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    set(pc_file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/${name}.pc\")
    message(STATUS \"Installing: \${pc_file}\")
    configure_file(\"${template}\" \"\${pc_file}\" @ONLY)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${pc_file}\")"
    COMPONENT ${ARG_COMPONENT})
endfunction()
reader_install_pkgconfig(pellix)
reader_install_pkgconfig(tarrow)

reader_package(runtime NAME ${READER_RUNTIME_PACKAGE} SECTION libs
  COMPONENTS libraries udev_rule
  SUMMARY "libraries for the USB HID RFID card reader"
  DESCRIPTION "libpellix configures the RFID card reader (USB vendor ffff, product 0035)
over its newer command set, libtarrow over its older command set with the
20-byte data block. The package's udev rule gives the user at the seat
access to the reader's configuration interface; a second rule for its
keyboard interface is installed, not active.")
reader_package(development NAME librfid-reader-dev SECTION libdevel
  COMPONENTS development
  DEPENDS "${READER_RUNTIME_PACKAGE} (= ${PROJECT_VERSION})"
  SUMMARY "development files for the USB HID RFID card reader libraries"
  DESCRIPTION "C headers, pkg-config files (pellix, tarrow) and the RfidReader CMake
package for building programs against libpellix or libtarrow.")
