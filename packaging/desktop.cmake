# The window in the desktop's menu: the desktop entry, the icon in the
# hicolor theme and the AppStream metainfo, all named by the application id.
set(READER_DESKTOP_FILE ${CMAKE_CURRENT_SOURCE_DIR}/desktop/${READER_APP_ID}.desktop)
set(READER_METAINFO_FILE ${CMAKE_CURRENT_BINARY_DIR}/${READER_APP_ID}.metainfo.xml)

# The metainfo's screenshot needs a web address; without one it has none.
function(reader_metainfo output screenshot_url)
  set(READER_SCREENSHOTS "")
  if(screenshot_url)
    configure_file(${READER_PACKAGING_DIR}/desktop/screenshots.xml.in ${output}.screenshots @ONLY)
    file(READ ${output}.screenshots READER_SCREENSHOTS)
  endif()
  configure_file(${READER_PACKAGING_DIR}/desktop/${READER_APP_ID}.metainfo.xml.in ${output} @ONLY)
endfunction()
reader_metainfo(${READER_METAINFO_FILE} "${READER_SCREENSHOT_URL}")

if(TARGET corvane)
  install(FILES ${READER_DESKTOP_FILE}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT desktop)
  install(FILES corvane.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    RENAME ${READER_APP_ID}.svg COMPONENT desktop)
  install(FILES ${READER_METAINFO_FILE}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT desktop)
endif()
