# A reader library as a Windows DLL, named as its callers load it
# (pellix.dll, tarrow.dll). Its .def file names every export, so exactly
# those leave the DLL, undecorated also in a 32-bit build (cdecl). The
# C++ boilerplate members are exported by the names the compiler gives
# them. It carries a version resource and links the compiler's run time
# statically: it needs Windows system DLLs only.
function(add_windows_reader_library name)
  cmake_parse_arguments(ARG "" "CORE;DEF_FILE" "SOURCES" ${ARGN})
  set(RESOURCE_NAME ${name})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/reader_library.rc.in
    ${CMAKE_CURRENT_BINARY_DIR}/${name}_version.rc @ONLY)
  add_library(${name} SHARED ${ARG_SOURCES}
    ${PROJECT_SOURCE_DIR}/core/exports/boilerplate.cpp
    ${ARG_DEF_FILE}
    ${CMAKE_CURRENT_BINARY_DIR}/${name}_version.rc)
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>)
  target_link_libraries(${name} PRIVATE ${ARG_CORE})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${name}
    LINK_DEPENDS ${ARG_DEF_FILE})
  target_link_options(${name} PRIVATE -static)
endfunction()
