# A reader library as shipped: a shared library whose only visible symbols
# are those of its version script (on Windows a DLL, see
# WindowsReaderLibrary.cmake). Both libraries export the same names;
# -Bsymbolic binds each one's own calls to its own definitions, whichever
# was loaded first. Its process-wide state is never destroyed, so once
# loaded it stays loaded (-z nodelete): dlclose neither strands that state
# nor pulls the code from under a late caller.
function(add_reader_library name)
  cmake_parse_arguments(ARG "" "CORE;VERSION_SCRIPT;DEF_FILE" "SOURCES" ${ARGN})
  if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    add_windows_reader_library(${name} SOURCES ${ARG_SOURCES} CORE ${ARG_CORE} DEF_FILE ${ARG_DEF_FILE})
    add_library(reader::${name} ALIAS ${name})
    return()
  endif()
  add_library(${name} SHARED ${ARG_SOURCES}
    ${PROJECT_SOURCE_DIR}/core/exports/boilerplate.cpp)
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>)
  target_link_libraries(${name} PRIVATE ${ARG_CORE})
  set_target_properties(${name} PROPERTIES
    OUTPUT_NAME ${name}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    LINK_DEPENDS ${ARG_VERSION_SCRIPT})
  target_link_options(${name} PRIVATE
    -Wl,--version-script=${ARG_VERSION_SCRIPT}
    -Wl,-Bsymbolic
    -Wl,-z,nodelete)
  add_library(reader::${name} ALIAS ${name})
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/WindowsReaderLibrary.cmake)
