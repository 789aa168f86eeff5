cmake_minimum_required(VERSION 3.25)
# Runs PROGRAM (through EMULATOR, '|'-separated, when cross compiling) and
# compares its standard output with the file EXPECTED. Fails when the program
# exits non-zero or its output differs; the output is left in ACTUAL.
string(REPLACE "|" ";" emulator "${EMULATOR}")
execute_process(COMMAND ${emulator} ${PROGRAM}
  OUTPUT_VARIABLE actual ERROR_VARIABLE errors RESULT_VARIABLE rc)
file(WRITE ${ACTUAL} "${actual}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} exited with ${rc}:\n${errors}")
endif()
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  find_program(DIFF diff)
  if(DIFF)
    execute_process(COMMAND ${DIFF} -u ${EXPECTED} ${ACTUAL})
  endif()
  message(FATAL_ERROR "output of ${PROGRAM} differs from ${EXPECTED}; it is in ${ACTUAL}")
endif()
