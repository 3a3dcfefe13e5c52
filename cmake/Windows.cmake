# The Windows build: pellix.dll and tarrow.dll over SetupAPI and HID, and,
# with READER_BUILD_TESTS, their checks, the unit tests over the fake
# platform and a smoke program, run under Wine where READER_WINE_TESTS says
# so. No window, udev or umockdev.
option(READER_WINE_TESTS "Run the Windows programs under Wine" ON)

# DLLs and programs side by side, where Windows (and Wine) look for a
# program's DLLs first.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

include(cmake/ReaderLibrary.cmake)
add_subdirectory(core)
add_subdirectory(readerlib)
add_subdirectory(lfreaderlib)
add_subdirectory(sim)

if(READER_BUILD_TESTS)
  enable_testing()
  if(READER_WINE_TESTS)
    # GoogleTest from Debian's source package, built with the cross compiler.
    set(READER_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${READER_GOOGLETEST_SOURCE} googletest EXCLUDE_FROM_ALL)
    # Its warnings are not ours to fix.
    target_compile_options(gtest PRIVATE -w)
    target_compile_options(gtest_main PRIVATE -w)
    find_program(WINE wine REQUIRED)
  endif()
  add_subdirectory(tests)
endif()
