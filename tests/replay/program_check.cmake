# qor_replay as a separate process: statuses and what reaches a pipe.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" emulator "${EMULATOR}")
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

execute_process(COMMAND ${emulator} ${PROGRAM} synth -o ${WORK_DIR}/scene.jsonl --frames 300 --seed 3
  RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "synth: status ${status}, stderr '${err}'")
endif()

# Standard error is a pipe here: only the results and the summary, no
# progress line.
execute_process(COMMAND ${emulator} ${PROGRAM} run ${WORK_DIR}/scene.jsonl -o -
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "run: status ${status}: ${err}")
endif()
string(REGEX MATCHALL "\n" lines "${out}")
list(LENGTH lines count)
if(NOT count EQUAL 300)
  message(FATAL_ERROR "run -o -: ${count} result lines, expected 300")
endif()
if(err MATCHES "\r" OR err MATCHES "\\[K" OR NOT err MATCHES "^[^\n]*scene.jsonl \\(defaults\\)\n  frames +300\n")
  message(FATAL_ERROR "standard error holds more than the summary:\n${err}")
endif()

file(WRITE ${WORK_DIR}/bad.jsonl "{}\n{\"faces\":[{\"x\":1,\"y\":2,\"size\":30}]}\n")
execute_process(COMMAND ${emulator} ${PROGRAM} run ${WORK_DIR}/bad.jsonl -o ${WORK_DIR}/out.jsonl
  RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 2 OR NOT err STREQUAL "${WORK_DIR}/bad.jsonl:2: faces[0]: the key \"confidence\" is missing\n")
  message(FATAL_ERROR "bad input: status ${status}, stderr '${err}'")
endif()
if(EXISTS ${WORK_DIR}/out.jsonl)
  message(FATAL_ERROR "bad input left ${WORK_DIR}/out.jsonl behind")
endif()

# Standard output that cannot take the output (here /dev/full): status 1
# and a message, for every command that writes there.
set(full_cases
  "run|${WORK_DIR}/scene.jsonl|-o|-"
  "run|${WORK_DIR}/scene.jsonl"
  "convert|${WORK_DIR}/scene.jsonl|-"
  "synth|-o|-|--frames|30"
  "sweep|${WORK_DIR}/scene.jsonl|--retry-count|1,2")
foreach(case ${full_cases})
  string(REPLACE "|" ";" args "${case}")
  execute_process(COMMAND ${emulator} ${PROGRAM} ${args}
    OUTPUT_FILE /dev/full RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 1 OR NOT err MATCHES "qor_replay: standard output: cannot write: No space left on device\n$")
    message(FATAL_ERROR "${case} >/dev/full: status ${status}, stderr '${err}'")
  endif()
endforeach()

# A replay longer than the progress line's delay, standard error a pipe:
# nothing reaches it. A sweep on one core over a million empty frames (two
# MOTChallenge rows), with more combinations until it takes over a second.
file(WRITE ${WORK_DIR}/long.txt "1,1,10,10,50,50,1\n1000000,1,10,10,50,50,1\n")
set(retry "0,1")
foreach(attempt RANGE 4)
  string(TIMESTAMP start "%s")
  execute_process(COMMAND ${emulator} ${PROGRAM} sweep ${WORK_DIR}/long.txt --jobs 1 --retry-count ${retry}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(TIMESTAMP stop "%s")
  if(NOT status EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "long sweep: status ${status}, standard error '${err}'")
  endif()
  math(EXPR took "${stop} - ${start}")
  if(took GREATER_EQUAL 2)
    break()
  endif()
  set(retry "${retry},${retry}")
endforeach()
if(took LESS 2)
  message(FATAL_ERROR "the sweep took ${took} s: too short to show the progress delay")
endif()
