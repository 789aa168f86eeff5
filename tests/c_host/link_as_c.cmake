cmake_minimum_required(VERSION 3.25)
# Links the C program SOURCE with the archive ARCHIVE by the C compiler driver
# C_COMPILER and -lm alone, as the C host program is linked. Prints the
# linker's diagnostics; fails when the link fails.
execute_process(COMMAND ${C_COMPILER} -std=c99 ${SOURCE} ${ARCHIVE} -lm -o ${OUTPUT}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the C link of ${SOURCE} with ${ARCHIVE} failed")
endif()
