# The Debian packages, from the install rules through CPack's components: `cpack -G DEB` in the
# build folder gives
#   quilmark-cli_<version>_<arch>.deb  quilmark-cli, quilmark-sample, their man pages, bash and
#                                      zsh completion (no Qt)
#   quilmark_<version>_<arch>.deb      the dialog, its desktop entry, icons and man page (when
#                                      Qt 6 is found); it stands alone
# Each carries a machine-readable copyright file and a changelog in /usr/share/doc/<package>.
# Dependencies are computed from the programs' libraries (dpkg-shlibdeps), never listed by hand.
set(quilmark_packages quilmark-cli)
if(QUILMARK_WITH_QT)
  list(APPEND quilmark_packages quilmark)
endif()
foreach(package IN LISTS quilmark_packages)
  set(PACKAGE ${package})
  set(VERSION ${PROJECT_VERSION})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in
                 ${PROJECT_BINARY_DIR}/packaging/${package}/changelog @ONLY)
  set(log ${PROJECT_BINARY_DIR}/packaging/${package}/changelog)
  add_custom_command(OUTPUT ${log}.gz
    COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${log} ${log}.gz
    DEPENDS ${log} VERBATIM)
  add_custom_target(changelog-${package} ALL DEPENDS ${log}.gz)
  install(FILES ${log}.gz ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${package})
endforeach()

set(CPACK_PACKAGE_NAME quilmark)
set(CPACK_PACKAGE_VENDOR "Quilmark")
set(CPACK_PACKAGE_CONTACT "Quilmark maintainers <maintainers@users.noreply.c-seed-68dee191.example>")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${quilmark_packages})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")

set(CPACK_DEBIAN_QUILMARK-CLI_PACKAGE_NAME quilmark-cli)
set(CPACK_COMPONENT_QUILMARK-CLI_DESCRIPTION
    "replaces the boot logo inside ZOQBIOS 8 ROM images (command line)
quilmark-cli puts a new boot logo into a ZOQBIOS 8 firmware image and writes
the rebuilt image: every checksum is computed again and the result is checked
before it is written. It also lists an image's modules, boot blocks and logos,
checks every checksum an image carries, extracts modules and logos, converts
any picture (PNG, JPEG, BMP, PCX, GIF, WebP, TIFF) into one the firmware
shows, and runs the LZH codec on its own.

Output for scripts comes as JSON, one record per input; every failure is one
line that names the file and says what to do. quilmark-sample makes a sample
image and pictures to try it on. This package does not need Qt.")

set(CPACK_DEBIAN_QUILMARK_PACKAGE_NAME quilmark)
set(CPACK_DEBIAN_QUILMARK_PACKAGE_SECTION graphics)
# The dialog shows Chinese only with a CJK font, and Qt's own buttons and file dialog in the
# program's language only with Qt's translations.
set(CPACK_DEBIAN_QUILMARK_PACKAGE_RECOMMENDS "fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_DEBIAN_QUILMARK_PACKAGE_SUGGESTS "quilmark-cli")
set(CPACK_COMPONENT_QUILMARK_DESCRIPTION
    "replaces the boot logo inside ZOQBIOS 8 ROM images (dialog)
quilmark is the desktop program of Quilmark: one dialog to open a ZOQBIOS 8
firmware image, see its boot logos, choose a new picture and save the rebuilt
image. Every checksum is computed again and the result is checked before it
is saved. Any picture can be converted to the firmware's 16 or 256 colours on
the way in, with a preview of what the board will show.

The command-line program for scripts and batch work is in quilmark-cli.")
include(CPack)
