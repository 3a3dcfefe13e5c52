# libcorvane with its soname link in a package of its own, and what a
# developer builds against it with in its -dev package: the header
# corvane/corvane.h, corvane.pc, the Corvane CMake package (target
# Corvane::corvane) and the manual page corvane(3).
set(CORVANE_RUNTIME_PACKAGE libcorvane${PROJECT_VERSION_MAJOR})

install(TARGETS libcorvane EXPORT CorvaneTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
    COMPONENT corvane_library
    NAMELINK_COMPONENT corvane_development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/capi/include/corvane/corvane.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/corvane
  COMPONENT corvane_development)

reader_install_cmake_package(Corvane COMPONENT corvane_development)
reader_install_pkgconfig(corvane COMPONENT corvane_development)
reader_manual_page(man/corvane.3.scd COMPONENT corvane_development)

reader_package(corvane_library NAME ${CORVANE_RUNTIME_PACKAGE} SECTION libs
  COMPONENTS corvane_library
  SUMMARY "C library for configuring USB HID RFID card readers"
  DESCRIPTION "libcorvane lists the attached RFID card readers, opens them, applies
profiles with read-back and records each reader in a provisioning ledger,
as corvanectl does, for programs written in C or bound from other
languages. It hands out the JSON corvanectl prints.")
# The ldconfig trigger sets the library up: maintainer scripts of its own
# keep CPack from writing ones that call ldconfig.
set(CPACK_DEBIAN_CORVANE_LIBRARY_PACKAGE_CONTROL_EXTRA
  ${READER_PACKAGING_DIR}/debian/libcorvane1/postinst
  ${READER_PACKAGING_DIR}/debian/libcorvane1/postrm
  ${READER_PACKAGING_DIR}/debian/libcorvane1/triggers)
reader_package(corvane_development NAME libcorvane-dev SECTION libdevel
  COMPONENTS corvane_development
  DEPENDS "${CORVANE_RUNTIME_PACKAGE} (= ${PROJECT_VERSION})"
  SUMMARY "development files for libcorvane"
  DESCRIPTION "The C header corvane/corvane.h, the pkg-config file corvane, the Corvane
CMake package and the manual page corvane(3) for building programs
against libcorvane.")
