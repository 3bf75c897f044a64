# quilmark_install_man(PAGE): installs the man page PAGE (a path to a file in section 1, made or
# committed) gzipped, as Debian's policy wants it: gzip -9n, without the name or a time stamp in
# the header, so that the package is the same from one build to the next.
function(quilmark_install_man page)
  get_filename_component(name "${page}" NAME)
  set(gz "${CMAKE_CURRENT_BINARY_DIR}/${name}.gz")
  add_custom_command(OUTPUT "${gz}"
    COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" "${page}" "${gz}"
    DEPENDS "${page}" COMMENT "Compressing the man page ${name}" VERBATIM)
  add_custom_target(man-${name} ALL DEPENDS "${gz}")
  install(FILES "${gz}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
