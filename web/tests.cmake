# The page's core in node against a fake reader: the module comes from a
# nested build with Emscripten's toolchain, under build/web-wasm.
# The sanitized build leaves them to the default build: its reader-sim
# would preload sanitized code into Chromium.
if(READER_SANITIZE)
  return()
endif()
find_program(WEB_EMCC emcc)
find_program(WEB_NODE node)
set(web_skip_status 77)

function(web_skipped_test name reason)
  add_test(NAME ${name} COMMAND sh -c "echo 'skipped: ${reason}'; exit ${web_skip_status}")
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE ${web_skip_status} LABELS web)
endfunction()

if(NOT WEB_EMCC OR NOT WEB_NODE)
  foreach(name web_core web_page web_page_pulled)
    web_skipped_test(${name} "emcc or node not found (scripts/setup test installs emscripten and nodejs)")
  endforeach()
  return()
endif()

get_filename_component(web_emcc_dir ${WEB_EMCC} REALPATH)
get_filename_component(web_emcc_dir ${web_emcc_dir} DIRECTORY)
set(web_toolchain ${web_emcc_dir}/cmake/Modules/Platform/Emscripten.cmake)
# Debian's emcc finds its JavaScript packages there when node is not Debian's.
set(web_env ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(web_binary_dir ${CMAKE_BINARY_DIR}/web-wasm)
set(WEB_SITE ${web_binary_dir}/web/site CACHE INTERNAL "The page's files, built by the nested build")

include(ExternalProject)
ExternalProject_Add(web_site
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${web_binary_dir}
  CONFIGURE_COMMAND ${web_env} ${CMAKE_COMMAND} -G Ninja -S ${PROJECT_SOURCE_DIR} -B ${web_binary_dir}
    -DCMAKE_TOOLCHAIN_FILE=${web_toolchain} -DCMAKE_BUILD_TYPE=MinSizeRel -DREADER_WERROR=${READER_WERROR}
    -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
  BUILD_COMMAND ${web_env} ${CMAKE_COMMAND} --build ${web_binary_dir} --target web_page
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON)

add_test(NAME web_core COMMAND ${WEB_NODE} --test ${CMAKE_CURRENT_SOURCE_DIR}/tests/core.test.mjs)
set_tests_properties(web_core PROPERTIES LABELS web ENVIRONMENT "CORVANE_SITE=${WEB_SITE};TZ=UTC")

# The page in headless Chromium under reader-sim; the runner says why and
# skips where chromium, puppeteer-core or the managed policy folder is
# missing.
add_test(NAME web_page COMMAND ${WEB_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/run_page_tests.mjs
  $<TARGET_FILE:reader-sim> $<TARGET_FILE:corvanectl> ${WEB_SITE} page.test.mjs)
set_tests_properties(web_page PROPERTIES LABELS web SKIP_RETURN_CODE ${web_skip_status} TIMEOUT 300 PROCESSORS 2)
# A reader pulled out in the middle of a press: after the page's read-back
# (six requests) and the press's first list (the seventh).
add_test(NAME web_page_pulled COMMAND ${WEB_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/run_page_tests.mjs
  $<TARGET_FILE:reader-sim> $<TARGET_FILE:corvanectl> ${WEB_SITE} --readers 1 --unplug-after 7 page_pulled.test.mjs)
set_tests_properties(web_page_pulled PROPERTIES LABELS web SKIP_RETURN_CODE ${web_skip_status} TIMEOUT 120 PROCESSORS 2)
