# The browser page: the codec's cryptography-free steps and Debian's zstd
# source compiled to WebAssembly with Debian's emscripten (a build of its own,
# web/CMakeLists.txt), then one HTML file with everything inlined.
find_program(EMCC emcc REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
include(ExternalProject)

set(ZSTD_SRC_DIR "${CMAKE_BINARY_DIR}/_deps/zstd")
include(${CMAKE_CURRENT_LIST_DIR}/debian_source.cmake)
fetch_debian_source(fetch-zstd "${CMAKE_BINARY_DIR}/_deps" "${ZSTD_SRC_DIR}/lib/zstd.h")

# Debian's emscripten finds its own JavaScript modules only through NODE_PATH.
set(EM_ENV ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(WEB_DIR "${CMAKE_BINARY_DIR}/web")
set(CODEC_WASM "${WEB_DIR}/wasm/codec.wasm")
# -Oz with link-time optimisation: the module is most of the page's weight.
set(EM_SIZE_FLAGS "-Oz -flto -DNDEBUG")
list(JOIN BRINDOVA_WARNINGS "|" em_warnings)
ExternalProject_Add(codec_wasm
  SOURCE_DIR "${PROJECT_SOURCE_DIR}/web"
  BINARY_DIR "${WEB_DIR}/wasm"
  CMAKE_COMMAND ${EM_ENV} ${CMAKE_COMMAND}
  CMAKE_GENERATOR Ninja
  LIST_SEPARATOR |
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
    -DCMAKE_BUILD_TYPE=MinSizeRel
    -DCMAKE_C_FLAGS_MINSIZEREL=${EM_SIZE_FLAGS} -DCMAKE_CXX_FLAGS_MINSIZEREL=${EM_SIZE_FLAGS}
    -DCMAKE_EXE_LINKER_FLAGS_MINSIZEREL=${EM_SIZE_FLAGS}
    -DZSTD_DIR=${ZSTD_SRC_DIR}
    -DCIPHER_DIR=${PROJECT_SOURCE_DIR}/src/cipher
    -DWARNINGS=${em_warnings}
  BUILD_COMMAND ${EM_ENV} ${CMAKE_COMMAND} --build <BINARY_DIR>
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS "${CODEC_WASM}"
  INSTALL_COMMAND "")

# The core's limits, texts and key rule for the page, from the window's own
# constants.
add_executable(page_core "${PROJECT_SOURCE_DIR}/web/page_core.cpp")
target_compile_options(page_core PRIVATE ${BRINDOVA_WARNINGS})
target_include_directories(page_core PRIVATE "${PROJECT_SOURCE_DIR}/src/cipher"
                                             "${PROJECT_SOURCE_DIR}/src/app")
set(PAGE_CORE_JSON "${WEB_DIR}/core.json")
add_custom_command(OUTPUT "${PAGE_CORE_JSON}"
  COMMAND page_core > "${PAGE_CORE_JSON}"
  DEPENDS page_core
  COMMENT "Writing build/web/core.json" VERBATIM)

set(BRINDOVA_PAGE "${WEB_DIR}/brindova.html")
set(page_parts "${PROJECT_SOURCE_DIR}/web/page.html" "${PROJECT_SOURCE_DIR}/web/page.css"
               "${PROJECT_SOURCE_DIR}/web/page.js")
add_custom_command(OUTPUT "${BRINDOVA_PAGE}"
  COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/web/assemble.py" ${page_parts}
          "${PAGE_CORE_JSON}" "${CODEC_WASM}" "${BRINDOVA_PAGE}"
  DEPENDS ${page_parts} "${PROJECT_SOURCE_DIR}/web/assemble.py" "${PAGE_CORE_JSON}"
          "${CODEC_WASM}" codec_wasm
  COMMENT "Assembling build/web/brindova.html" VERBATIM)
add_custom_target(web ALL DEPENDS "${BRINDOVA_PAGE}")
