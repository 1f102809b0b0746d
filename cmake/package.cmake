# Installation in the GNU layout with desktop integration, and the Debian
# package built from it.
include(GNUInstallDirs)
set(APP_ID org.ostmere.Brindova)
set(PKG_DIR "${PROJECT_SOURCE_DIR}/packaging")

# Icons at the hicolor sizes, scaled from the one committed PNG.
find_program(CONVERT convert REQUIRED)
set(icon_outputs)
foreach(size 16 32 48 64 128 256)
  set(out "${CMAKE_BINARY_DIR}/icons/${size}/${APP_ID}.png")
  add_custom_command(OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/icons/${size}"
    COMMAND ${CONVERT} "${PROJECT_SOURCE_DIR}/assets/icon.png" -resize ${size}x${size}
            -strip "PNG32:${out}"
    DEPENDS "${PROJECT_SOURCE_DIR}/assets/icon.png" VERBATIM)
  list(APPEND icon_outputs "${out}")
  install(FILES "${out}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()

# Debian wants its changelog compressed, reproducibly.
set(changelog_gz "${CMAKE_BINARY_DIR}/changelog.gz")
add_custom_command(OUTPUT "${changelog_gz}"
  COMMAND gzip -9nc "${PKG_DIR}/changelog" > "${changelog_gz}"
  DEPENDS "${PKG_DIR}/changelog" VERBATIM)
set(man_gz "${CMAKE_BINARY_DIR}/brindova.1.gz")
add_custom_command(OUTPUT "${man_gz}"
  COMMAND gzip -9nc "${PKG_DIR}/brindova.1" > "${man_gz}"
  DEPENDS "${PKG_DIR}/brindova.1" VERBATIM)
add_custom_target(desktop_files ALL DEPENDS ${icon_outputs} "${changelog_gz}" "${man_gz}")
install(FILES "${man_gz}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

install(FILES "${PKG_DIR}/${APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${PKG_DIR}/${APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
set(doc "${CMAKE_INSTALL_DATADIR}/doc/brindova")
install(FILES "${PKG_DIR}/copyright" "${changelog_gz}" DESTINATION "${doc}")
install(FILES "${IMGUI_DIR}/LICENSE.txt" DESTINATION "${doc}" RENAME LICENSE.imgui)
install(FILES /usr/share/doc/fonts-hack/copyright DESTINATION "${doc}" RENAME LICENSE.Hack)
# The browser page, to open from disk or pass on; zstd is compiled into it.
if(DEFINED BRINDOVA_PAGE)
  install(FILES "${BRINDOVA_PAGE}" DESTINATION "${CMAKE_INSTALL_DATADIR}/brindova")
  install(FILES "${ZSTD_SRC_DIR}/LICENSE" DESTINATION "${doc}" RENAME LICENSE.zstd)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brindova)
set(CPACK_PACKAGE_VENDOR "Ostmere Research")
set(CPACK_PACKAGE_CONTACT "Ostmere Research <packages@ostmere.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn a short text and a key into a string to paste anywhere")
set(CPACK_PACKAGE_DESCRIPTION
  "Brindova compresses a short text, encrypts it with a key and writes it as a\ncompact printable string for any chat or mail; with the same key it gives the\ntext back. Nothing is stored and nothing goes over the network.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://ostmere.org")
# The libraries the program links (among them Pango and cairo for the text
# boxes) become versioned Depends through shlibdeps. ATK's bridge to AT-SPI
# is loaded at run time, so shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils, libatk-bridge2.0-0")
# Fallback fonts for scripts and emoji the built-in font lacks; without them
# such characters show as a box with the character's code.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-core, fonts-noto-cjk, fonts-noto-color-emoji")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
