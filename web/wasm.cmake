# nlohmann-json is header-only: the system's copy serves, seen through a
# folder of its own so that no other system header comes into the build.
find_path(WEB_NLOHMANN_DIR nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(web_json_include ${CMAKE_CURRENT_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${web_json_include})
file(CREATE_LINK ${WEB_NLOHMANN_DIR}/nlohmann ${web_json_include}/nlohmann SYMBOLIC)

# Exceptions are caught (a profile that cannot be read is refused, not a crash).
set(web_exceptions -fexceptions)

# The parts of the programs the page runs, from their own folders.
add_library(web_parts STATIC
  ${PROJECT_SOURCE_DIR}/readerlib/src/pellix_library.cpp
  ${PROJECT_SOURCE_DIR}/readerlib/src/trace.cpp
  ${PROJECT_SOURCE_DIR}/readerlib/src/trace_renderer.cpp
  ${PROJECT_SOURCE_DIR}/lfreaderlib/src/tarrow_library.cpp
  ${PROJECT_SOURCE_DIR}/tool/model/format_boxes.cpp
  ${PROJECT_SOURCE_DIR}/tool/model/selection_model.cpp
  ${PROJECT_SOURCE_DIR}/tool/control/reader_commands.cpp
  ${PROJECT_SOURCE_DIR}/tool/control/command_time.cpp
  ${PROJECT_SOURCE_DIR}/cli/options/hex_input.cpp
  ${PROJECT_SOURCE_DIR}/provision/src/access_advice.cpp
  ${PROJECT_SOURCE_DIR}/provision/src/apply.cpp
  ${PROJECT_SOURCE_DIR}/provision/src/format_names.cpp
  ${PROJECT_SOURCE_DIR}/provision/src/frame_log.cpp
  ${PROJECT_SOURCE_DIR}/provision/src/problem.cpp
  ${PROJECT_SOURCE_DIR}/provision/src/reader_list.cpp
  ${PROJECT_SOURCE_DIR}/provision/src/settings.cpp
  ${PROJECT_SOURCE_DIR}/provision/src/show.cpp
  ${PROJECT_SOURCE_DIR}/provision/src/steps.cpp
  ${PROJECT_SOURCE_DIR}/provision/src/text.cpp
  ${PROJECT_SOURCE_DIR}/provision/src/verbose_observer.cpp)
target_include_directories(web_parts PUBLIC
  ${PROJECT_SOURCE_DIR}/readerlib/src
  ${PROJECT_SOURCE_DIR}/lfreaderlib/src
  ${PROJECT_SOURCE_DIR}/tool/model
  ${PROJECT_SOURCE_DIR}/tool/control
  ${PROJECT_SOURCE_DIR}/tool/binding
  ${PROJECT_SOURCE_DIR}/cli
  ${PROJECT_SOURCE_DIR}/provision/include
  ${web_json_include})
target_compile_options(web_parts PUBLIC ${web_exceptions})
target_link_libraries(web_parts PUBLIC reader::core_internals)
# The advice on access names the package's udev rule.
set_property(SOURCE ${PROJECT_SOURCE_DIR}/provision/src/access_advice.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  CORVANECTL_BUILD_DIR="" CORVANECTL_SOURCE_RULE="" CORVANECTL_UDEV_RULES_DIR="/usr/lib/udev/rules.d"
  CORVANECTL_UDEV_RULE_NAME="70-rfid-reader.rules")

set(site ${CMAKE_CURRENT_BINARY_DIR}/site)
add_executable(corvane_web src/page_bridge.cpp src/page_exports.cpp)
set_target_properties(corvane_web PROPERTIES OUTPUT_NAME corvane RUNTIME_OUTPUT_DIRECTORY ${site} SUFFIX .mjs)
target_link_libraries(corvane_web PRIVATE web_parts)
# ASYNCIFY lets a command wait for the browser's promises (a feature report,
# a wait) in the middle of the core's plain C++. It instruments every
# function that may be on the stack then; the JSON library, string members,
# formatting and the libraries' trace never are, and stay as they were
# (half the module's size). A suspended command's stack is kept in 16 KB,
# room for the deepest (a profile applied: the job, the steps, the command
# set, the exchange, the backend).
set(web_never_waiting "[\"nlohmann::*\",\"std::__2::basic_string*\",\"*printf*\",\"__cxa*\",\"*Trace*\"]")
target_link_options(corvane_web PRIVATE ${web_exceptions}
  -sMODULARIZE=1 -sEXPORT_ES6=1 -sEXPORT_NAME=loadCorvane
  -sENVIRONMENT=web,node -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=16384 "SHELL:-sASYNCIFY_REMOVE=${web_never_waiting}" -sALLOW_MEMORY_GROWTH=1
  -sEXPORTED_RUNTIME_METHODS=ccall -sINCOMING_MODULE_JS_API=readerHid,wasmBinary,locateFile,print,printErr
  -sFILESYSTEM=0 -Oz)

# The page: the module and the page's own files beside it.
set(page_files index.html page.css page.mjs core.mjs hid_registry.mjs)
set(page_copies)
foreach(file IN LISTS page_files)
  add_custom_command(OUTPUT ${site}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/page/${file} ${site}/${file}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/page/${file})
  list(APPEND page_copies ${site}/${file})
endforeach()
add_custom_target(web_page ALL DEPENDS corvane_web ${page_copies})
