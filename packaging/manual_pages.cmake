# Manual pages: scdoc sources in man/ (paths relative to packaging/), rendered to roff at build time with
# the project's version, installed compressed. The page list is kept for
# the test that renders each one with man.
find_program(SCDOC scdoc)
if(NOT SCDOC)
  message(WARNING "scdoc not found: the manual pages are neither built nor installed")
endif()

function(reader_manual_page source)
  cmake_parse_arguments(ARG "" "COMPONENT" "" ${ARGN})
  if(NOT SCDOC)
    return()
  endif()
  cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${READER_PACKAGING_DIR})
  get_filename_component(page ${source} NAME_WLE)  # corvane.1
  string(REGEX MATCH "[0-9]$" section ${page})
  set(scd ${READER_PACKAGING_BINARY_DIR}/man/${page}.scd)
  set(roff ${READER_PACKAGING_BINARY_DIR}/man/${page})
  configure_file(${source} ${scd} @ONLY)
  # scdoc switches hyphenation off before .TH, which switches it on again:
  # .nh after it keeps paths and web addresses in the text whole.
  add_custom_command(OUTPUT ${roff} ${roff}.gz
    COMMAND sh -c "\"$0\" < \"$1\" | sed -e '/^[.]TH /a .nh' > \"$2\"" ${SCDOC} ${scd} ${roff}
    COMMAND gzip -9nkf ${roff}
    DEPENDS ${scd}
    COMMENT "Manual page ${page}"
    VERBATIM)
  add_custom_target(manual_page_${page} ALL DEPENDS ${roff}.gz)
  install(FILES ${roff}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${ARG_COMPONENT})
  set_property(GLOBAL APPEND PROPERTY READER_MANUAL_PAGES ${roff})
endfunction()
