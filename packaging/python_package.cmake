# The Python package corvane (python/) in python3-corvane: pure Python over
# libcorvane1, nothing compiled, in the folder Debian's python3 imports
# packages of other packages from.
if(NOT TARGET libcorvane)
  return()
endif()
set(CORVANE_PYTHON_DIR lib/python3/dist-packages)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/python/corvane
  DESTINATION ${CORVANE_PYTHON_DIR}
  COMPONENT corvane_python
  FILES_MATCHING PATTERN "*.py" PATTERN "py.typed" PATTERN "__pycache__" EXCLUDE)
reader_package(corvane_python NAME python3-corvane SECTION python
  COMPONENTS corvane_python
  DEPENDS "${CORVANE_RUNTIME_PACKAGE} (= ${PROJECT_VERSION})" "python3 (>= 3.9)"
  SUMMARY "Python package for configuring USB HID RFID card readers"
  DESCRIPTION "The Python package corvane lists the attached RFID card readers, opens them,
reads what they hold, applies profiles with read-back and records each
reader in a provisioning ledger, and watches for readers plugged in: a
provisioning station in a few lines of Python, over libcorvane.")
set(CPACK_DEBIAN_CORVANE_PYTHON_PACKAGE_ARCHITECTURE all)
