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
             share/man/man1/quilmark-cli.1)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# The man page carries every command's help.
file(READ "${PREFIX}/share/man/man1/quilmark-cli.1" man)
foreach(word "quilmark-cli replace ROM... PICTURE" ".SS verify" "--keep-stamp" "Exit status")
  string(FIND "${man}" "${word}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the man page lacks '${word}'")
  endif()
endforeach()
# The completion offers the installed program's commands and options.
execute_process(
  COMMAND bash -c "source '${PREFIX}/share/bash-completion/completions/quilmark-cli'
    COMP_WORDS=('${PREFIX}/bin/quilmark-cli' rep); COMP_CWORD=1; _quilmark_cli; echo \"\${COMPREPLY[*]}\"
    COMP_WORDS=('${PREFIX}/bin/quilmark-cli' replace --dry); COMP_CWORD=2; _quilmark_cli; echo \"\${COMPREPLY[*]}\""
  OUTPUT_VARIABLE completed RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT completed STREQUAL "replace\n--dry-run\n")
  message(FATAL_ERROR "bash completion gave '${completed}'")
endif()
message(STATUS "installed into ${PREFIX}: ${out}")
file(REMOVE_RECURSE "${PREFIX}")
