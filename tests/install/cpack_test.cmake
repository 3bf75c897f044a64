# cpack -G DEB from the build tree gives two packages, quilmark-cli (no Qt) and, when the dialog
# is built, quilmark. Their fields are read back with dpkg-deb -I and their files with -c; both
# are unpacked into one temporary root and the programs run from there; lintian, when it is
# installed, finds no error and no warning in either.
find_program(DPKG_DEB dpkg-deb)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(LINTIAN lintian)
if(NOT DPKG_DEB OR NOT DPKG_SHLIBDEPS)
  if(DEFINED ENV{CI})
    message(FATAL_ERROR "dpkg-deb or dpkg-shlibdeps is missing (package dpkg-dev)")
  endif()
  message("SKIPPED: dpkg-deb or dpkg-shlibdeps is missing (package dpkg-dev)")
  return()
endif()
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${CPACK}" -G DEB --config "${BUILD}/CPackConfig.cmake" -B "${OUT}"
                RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
set(packages quilmark-cli)
if(WITH_QT)
  list(APPEND packages quilmark)
endif()
file(GLOB debs "${OUT}/*.deb")
list(LENGTH debs count)
list(LENGTH packages wanted)
if(NOT status EQUAL 0 OR NOT count EQUAL wanted)
  message(FATAL_ERROR "cpack -G DEB failed (${status}, ${count} packages, not ${wanted}):\n${log}")
endif()

# Each package's files, as PACKAGE:PATH, and what both hold.
set(root "${OUT}/root")
foreach(package IN LISTS packages)
  set(deb "${OUT}/${package}_${VERSION}_${ARCH}.deb")
  if(NOT EXISTS "${deb}")
    message(FATAL_ERROR "no ${deb}")
  endif()
  execute_process(COMMAND "${DPKG_DEB}" -I "${deb}" OUTPUT_VARIABLE info)
  execute_process(COMMAND "${DPKG_DEB}" -c "${deb}" OUTPUT_VARIABLE files)
  message("${info}")
  foreach(pattern "\n Package: ${package}\n" "\n Version: ${VERSION}\n" "\n Depends: [^\n]*libc6"
                  "\n Depends: [^\n]*libstdc\\+\\+6" "\n Section: " "\n Priority: optional\n"
                  "\n Description: [^\n]+\n  [^\n]+\n  [^\n]+")
    if(NOT info MATCHES "${pattern}")
      message(FATAL_ERROR "dpkg-deb -I ${package} does not show '${pattern}'")
    endif()
  endforeach()
  set(owned ./usr/share/doc/${package}/copyright ./usr/share/doc/${package}/changelog.gz)
  if(package STREQUAL "quilmark-cli")
    # The command-line program needs no Qt.
    if(info MATCHES "libqt")
      message(FATAL_ERROR "quilmark-cli depends on Qt:\n${info}")
    endif()
    list(APPEND owned ./usr/bin/quilmark-cli ./usr/bin/quilmark-sample
         ./usr/share/man/man1/quilmark-cli.1.gz ./usr/share/man/man1/quilmark-sample.1.gz
         ./usr/share/bash-completion/completions/quilmark-cli
         ./usr/share/zsh/vendor-completions/_quilmark-cli)
  else()
    list(APPEND owned ./usr/bin/quilmark ./usr/share/man/man1/quilmark.1.gz
         ./usr/share/applications/quilmark.desktop)
  endif()
  foreach(file IN LISTS owned)
    string(FIND "${files}" " ${file}\n" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${package} lacks ${file}:\n${files}")
    endif()
  endforeach()
  # No uncompressed man page, and the other package's programs are not here.
  if(files MATCHES "man1/[^\n]*\\.1\n")
    message(FATAL_ERROR "${package} holds an uncompressed man page:\n${files}")
  endif()
  execute_process(COMMAND "${DPKG_DEB}" -x "${deb}" "${root}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -x ${package} failed")
  endif()
  if(LINTIAN)
    execute_process(COMMAND "${LINTIAN}" --no-cfg --display-info --pedantic "${deb}"
                    OUTPUT_VARIABLE said ERROR_VARIABLE noise RESULT_VARIABLE status)
    message("lintian ${package}:\n${said}")
    if(said MATCHES "(^|\n)[EW]: ")
      message(FATAL_ERROR "lintian finds errors or warnings in ${package}:\n${said}")
    endif()
  elseif(DEFINED ENV{CI})
    message(FATAL_ERROR "lintian is missing (package lintian)")
  endif()
endforeach()

# The programs, run from the unpacked root.
set(bin "${root}/usr/bin")
execute_process(COMMAND "${bin}/quilmark-cli" --version OUTPUT_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT out STREQUAL "quilmark-cli ${VERSION}\n")
  message(FATAL_ERROR "the packaged quilmark-cli --version gave ${status}: '${out}'")
endif()
execute_process(COMMAND "${bin}/quilmark-sample" "${OUT}/sample" RESULT_VARIABLE status)
execute_process(COMMAND "${bin}/quilmark-cli" replace "${OUT}/sample/sample.rom"
                        "${OUT}/sample/logo_640x480.bmp" --kind oem -o "${OUT}/new.rom"
                RESULT_VARIABLE replaced OUTPUT_QUIET)
execute_process(COMMAND "${bin}/quilmark-cli" verify "${OUT}/new.rom"
                RESULT_VARIABLE verified OUTPUT_VARIABLE out)
if(NOT status EQUAL 0 OR NOT replaced EQUAL 0 OR NOT verified EQUAL 0)
  message(FATAL_ERROR "the packaged programs failed: sample ${status}, replace ${replaced}, verify ${verified}: ${out}")
endif()
if(WITH_QT)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen "${bin}/quilmark" --version
                  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT out MATCHES "quilmark ${VERSION}")
    message(FATAL_ERROR "the packaged quilmark --version gave ${status}: '${out}'")
  endif()
endif()
file(REMOVE_RECURSE "${OUT}")
