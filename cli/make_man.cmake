cmake_minimum_required(VERSION 3.20)
# Writes the man page of quilmark-cli from its own help texts with help2man: the program's
# --help and --version, and a COMMANDS section with 'quilmark-cli help COMMAND' for each command
# the program lists, followed by the sections of SECTIONS (a help2man include file).
#   cmake -DCLI=path/to/quilmark-cli -DHELP2MAN=path/to/help2man -DSECTIONS=quilmark-cli.h2m
#         -DOUT=quilmark-cli.1 -P make_man.cmake
execute_process(COMMAND ${CLI} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${CLI} --help failed")
endif()
# The commands are the lines of the "Commands:" list: two blanks, then the name.
string(REGEX MATCH "\nCommands:\n.*" list "${help}")
string(REGEX MATCHALL "\n  [a-z][-a-z]*" names "${list}")
set(include "[COMMANDS]\n")
foreach(name IN LISTS names)
  string(STRIP "${name}" name)
  if(name STREQUAL "help")
    continue()
  endif()
  execute_process(COMMAND ${CLI} help ${name} OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CLI} help ${name} failed")
  endif()
  # roff: a backslash is written \e, and a line may not start with a dot or an apostrophe.
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "\n([.'])" "\n\\\\&\\1" text "${text}")
  string(APPEND include ".SS ${name}\n.nf\n${text}.fi\n")
endforeach()
get_filename_component(dir "${OUT}" DIRECTORY)
file(READ "${SECTIONS}" sections)
file(WRITE "${dir}/quilmark-cli.h2m" "${include}${sections}")
execute_process(
  COMMAND ${HELP2MAN} --no-info --section=1 --source=Quilmark
          "--name=replaces the boot logo inside ZOQBIOS 8 ROM images"
          "--include=${dir}/quilmark-cli.h2m" "--output=${OUT}" ${CLI}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed for ${CLI}")
endif()
