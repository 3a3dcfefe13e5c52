# Packages: each is a CPack component group. reader_package() names the
# group's components, sets its Debian fields and installs the copyright
# and changelog every Debian package carries (/usr/share/doc/<package>).
# It sets CPack variables in the caller's scope, where debian.cmake
# includes CPack.

execute_process(COMMAND date -u -R -d ${READER_RELEASE_DATE}
  OUTPUT_VARIABLE READER_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)

function(reader_package group)
  cmake_parse_arguments(ARG "" "NAME;SECTION;SUMMARY;DESCRIPTION" "COMPONENTS;DEPENDS" ${ARGN})
  string(TOUPPER ${group} GROUP)
  foreach(component IN LISTS ARG_COMPONENTS)
    string(TOUPPER ${component} COMPONENT)
    set(CPACK_COMPONENT_${COMPONENT}_GROUP ${group} PARENT_SCOPE)
  endforeach()
  list(JOIN ARG_DEPENDS ", " depends)
  set(CPACK_DEBIAN_${GROUP}_PACKAGE_NAME ${ARG_NAME} PARENT_SCOPE)
  set(CPACK_DEBIAN_${GROUP}_PACKAGE_SECTION ${ARG_SECTION} PARENT_SCOPE)
  set(CPACK_DEBIAN_${GROUP}_PACKAGE_DEPENDS "${depends}" PARENT_SCOPE)
  set(CPACK_DEBIAN_${GROUP}_DESCRIPTION "${ARG_SUMMARY}\n${ARG_DESCRIPTION}" PARENT_SCOPE)
  set(CPACK_COMPONENT_GROUP_${GROUP}_DESCRIPTION "${ARG_SUMMARY}" PARENT_SCOPE)
  set_property(GLOBAL APPEND PROPERTY READER_PACKAGES ${ARG_NAME})

  # The package's own copyright and changelog (the changelog compressed
  # reproducibly, as Debian wants it) and lintian overrides. Only the
  # packages hold them: their component is left out of a plain install.
  set(debian_component ${group}_debian)
  string(TOUPPER ${debian_component} DEBIAN_COMPONENT)
  set(CPACK_COMPONENT_${DEBIAN_COMPONENT}_GROUP ${group} PARENT_SCOPE)
  set(doc ${READER_PACKAGING_BINARY_DIR}/doc/${ARG_NAME})
  set(PACKAGE ${ARG_NAME})
  configure_file(${READER_PACKAGING_DIR}/debian/changelog.in ${doc}/changelog @ONLY)
  add_custom_command(OUTPUT ${doc}/changelog.gz
    COMMAND gzip -9nkf ${doc}/changelog
    DEPENDS ${doc}/changelog)
  add_custom_target(changelog_${group} ALL DEPENDS ${doc}/changelog.gz)
  install(FILES ${READER_PACKAGING_DIR}/debian/copyright ${doc}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${ARG_NAME}
    COMPONENT ${debian_component} EXCLUDE_FROM_ALL)
  if(EXISTS ${READER_PACKAGING_DIR}/debian/${ARG_NAME}.lintian-overrides)
    install(FILES ${READER_PACKAGING_DIR}/debian/${ARG_NAME}.lintian-overrides
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
      RENAME ${ARG_NAME}
      COMPONENT ${debian_component} EXCLUDE_FROM_ALL)
  endif()
endfunction()

# A program as installed: the binary in bindir and its manual page, both
# in the given component.
function(reader_install_program target)
  cmake_parse_arguments(ARG "" "COMPONENT;MANUAL" "" ${ARGN})
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${ARG_COMPONENT})
  reader_manual_page(${ARG_MANUAL} COMPONENT ${ARG_COMPONENT})
endfunction()
