# Dear ImGui 1.86 from Debian's source package, built here with 32-bit
# characters: Debian's prebuilt library uses 16-bit ImWchar, which turns every
# character above U+FFFF into U+FFFD as soon as a text is edited.
set(IMGUI_CACHE "${CMAKE_BINARY_DIR}/_deps")
set(IMGUI_DIR "${IMGUI_CACHE}/imgui")
include(${CMAKE_CURRENT_LIST_DIR}/debian_source.cmake)
fetch_debian_source(fetch-imgui "${IMGUI_CACHE}" "${IMGUI_DIR}/imgui.h")
file(STRINGS "${IMGUI_DIR}/imgui.h" imgui_version REGEX "#define IMGUI_VERSION +\"")
if(NOT imgui_version MATCHES "\"1\\.86\"")
  message(FATAL_ERROR "expected Dear ImGui 1.86, found: ${imgui_version}")
endif()

add_library(imgui_headers INTERFACE)
target_include_directories(imgui_headers SYSTEM INTERFACE "${IMGUI_DIR}")
target_compile_definitions(imgui_headers INTERFACE IMGUI_USE_WCHAR32 IMGUI_DISABLE_OBSOLETE_FUNCTIONS)

set(IMGUI_CORE_SOURCES
  "${IMGUI_DIR}/imgui.cpp" "${IMGUI_DIR}/imgui_draw.cpp"
  "${IMGUI_DIR}/imgui_tables.cpp" "${IMGUI_DIR}/imgui_widgets.cpp")

add_library(imgui_core STATIC ${IMGUI_CORE_SOURCES})
target_link_libraries(imgui_core PUBLIC imgui_headers)
target_compile_options(imgui_core PRIVATE -w)

# The same core with the item hooks that the headless UI tests use to find
# widgets by label. Never linked into the program.
add_library(imgui_core_hooks STATIC ${IMGUI_CORE_SOURCES})
target_link_libraries(imgui_core_hooks PUBLIC imgui_headers)
target_compile_definitions(imgui_core_hooks PRIVATE IMGUI_ENABLE_TEST_ENGINE)
target_compile_options(imgui_core_hooks PRIVATE -w)

find_package(OpenGL REQUIRED)
pkg_check_modules(GLFW REQUIRED IMPORTED_TARGET glfw3)
add_library(imgui_backends STATIC
  "${IMGUI_DIR}/backends/imgui_impl_glfw.cpp" "${IMGUI_DIR}/backends/imgui_impl_opengl3.cpp")
target_include_directories(imgui_backends SYSTEM PUBLIC "${IMGUI_DIR}/backends")
target_compile_options(imgui_backends PRIVATE -w)
if(BRINDOVA_SANITIZE)
  # The 1.86 GL loader fills its 54 entry points through a 53-slot array that
  # shares a union with a 54-member struct: out of the array's bounds but
  # inside the union, so UBSan's bounds check fires where ASan sees nothing.
  target_compile_options(imgui_backends PRIVATE -fno-sanitize=bounds)
endif()
target_link_libraries(imgui_backends PUBLIC imgui_core PkgConfig::GLFW OpenGL::GL ${CMAKE_DL_LIBS})
