# cmake --install into PREFIX, then the installed quilmark-cli --version, its man page and its
# bash completion.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${log}")
endif()
execute_process(COMMAND "${PREFIX}/bin/quilmark-cli" --version
                RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out STREQUAL "quilmark-cli ${VERSION}\n")
  message(FATAL_ERROR "installed quilmark-cli --version gave ${status}: '${out}'")
endif()
foreach(file bin/quilmark-sample share/bash-completion/completions/quilmark-cli
             share/zsh/vendor-completions/_quilmark-cli share/man/man1/quilmark-cli.1.gz
             share/man/man1/quilmark-sample.1.gz)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# The man page, gzipped, carries every command's help and the sections help2man cannot make.
execute_process(COMMAND gzip -dc "${PREFIX}/share/man/man1/quilmark-cli.1.gz" OUTPUT_VARIABLE man)
foreach(word "quilmark-cli replace ROM... PICTURE" ".SS verify" "--keep-stamp" ".SH EXAMPLES"
             ".SH \"EXIT STATUS\"" ".SH \"JSON FIELDS\"" ".SH \"SEE ALSO\"" "largest_stored_size")
  string(FIND "${man}" "${word}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the man page lacks '${word}'")
  endif()
endforeach()
# The completion offers the installed program's commands and options.
execute_process(
  COMMAND bash -c "source '${PREFIX}/share/bash-completion/completions/quilmark-cli'
    COMP_WORDS=('${PREFIX}/bin/quilmark-cli' rep); COMP_CWORD=1; _quilmark_cli; echo \"\${COMPREPLY[*]}\"
    COMP_WORDS=('${PREFIX}/bin/quilmark-cli' replace --dry); COMP_CWORD=2; _quilmark_cli; echo \"\${COMPREPLY[*]}\"
    COMP_WORDS=('${PREFIX}/bin/quilmark-cli' convert x --fit ''); COMP_CWORD=4; _quilmark_cli; echo \"\${COMPREPLY[*]}\"
    COMP_WORDS=('${PREFIX}/bin/quilmark-cli' convert x --as j); COMP_CWORD=4; _quilmark_cli; echo \"\${COMPREPLY[*]}\"
    COMP_WORDS=('${PREFIX}/bin/quilmark-cli' convert x --background w); COMP_CWORD=4; _quilmark_cli; echo \"\${COMPREPLY[*]}\"
    COMP_WORDS=('${PREFIX}/bin/quilmark-cli' convert x --size 8); COMP_CWORD=4; _quilmark_cli; echo \"\${COMPREPLY[*]}\"
    COMP_WORDS=('${PREFIX}/bin/quilmark-cli' save-logo x --kind s); COMP_CWORD=4; _quilmark_cli; echo \"\${COMPREPLY[*]}\"
    COMP_WORDS=('${PREFIX}/bin/quilmark-cli' info --he); COMP_CWORD=2; _quilmark_cli; echo \"\${COMPREPLY[*]}\""
  OUTPUT_VARIABLE completed RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT completed STREQUAL
   "replace\n--dry-run\nletterbox crop stretch\njpeg\nwhite\n800x600\nsmall\n--help\n")
  message(FATAL_ERROR "bash completion gave '${completed}'")
endif()

# The zsh completion knows every option each command's help names, and the words of the values.
file(READ "${PREFIX}/share/zsh/vendor-completions/_quilmark-cli" zsh)
foreach(command info verify extract save-logo replace convert lzh)
  execute_process(COMMAND "${PREFIX}/bin/quilmark-cli" help ${command} OUTPUT_VARIABLE help)
  string(REGEX MATCHALL "\n  (-[a-z],)?--[a-z][-a-z]*" options "${help}")
  foreach(option IN LISTS options)
    string(REGEX REPLACE ".*(--[a-z][-a-z]*)" "\\1" option "${option}")
    string(FIND "${zsh}" "${option}" at)
    if(at EQUAL -1 AND NOT option STREQUAL "--help")
      message(FATAL_ERROR "the zsh completion lacks ${option} of ${command}")
    endif()
  endforeach()
endforeach()
foreach(words "(oem small full-screen)" "(letterbox crop stretch)" "(grfx bmp256 jpeg)"
              "(black white grey red green blue)" "(640x480 800x600 1024x768)"
              "(auto photo artwork)")
  string(FIND "${zsh}" "${words}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the zsh completion lacks the values ${words}")
  endif()
endforeach()
message(STATUS "installed into ${PREFIX}: ${out}")
file(REMOVE_RECURSE "${PREFIX}")
