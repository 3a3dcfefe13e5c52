# Debian packages with CPack: one package per component group (see
# reader_package()), versions from the project, dependencies computed from
# the binaries, stripped binaries. Build them with
#   cpack --config build/CPackConfig.cmake -B build/packages
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rfid-reader-config)
set(CPACK_PACKAGE_VENDOR "RFID reader configuration developers")
set(CPACK_PACKAGE_CONTACT "${READER_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# A shlibs file for every package with a shared library (the runtime one).
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The runtime package: the ldconfig trigger for the libraries, and scripts
# that apply the udev rule to a reader already plugged in.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
  ${READER_PACKAGING_DIR}/debian/postinst
  ${READER_PACKAGING_DIR}/debian/postrm
  ${READER_PACKAGING_DIR}/debian/triggers)

include(CPack)
