# The ground-truth figures of qor_replay against a second implementation of
# the same definitions (mot_score.py, standard-library Python): detections
# made from a small ground truth with noise and misses, replayed with several
# settings and thresholds, and a synthetic scene against the true boxes synth
# writes; the tool's gt.* figures compared within 0.001.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" emulator "${EMULATOR}")
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(tool)
  execute_process(COMMAND ${emulator} ${PROGRAM} ${ARGN} RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "qor_replay ${ARGN}: status ${status}: ${err}")
  endif()
endfunction()

function(agree gt tracked summary iou)
  execute_process(COMMAND ${PYTHON} ${SCRIPT} ${gt} ${tracked} --iou ${iou} --compare ${summary}
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
  message(STATUS "${err}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the figures differ:\n${err}")
  endif()
endfunction()

set(gt ${DATA_DIR}/crossing_gt.txt)
tool(convert ${gt} ${WORK_DIR}/det.txt --as bodies --noise 8 --drop 15 --seed 3)
set(n 0)
foreach(setting "--iou;0.5" "--match-limit;30,30;--retry-count;5;--iou;0.3" "--steadiness;0,0;--iou;0.7")
  math(EXPR n "${n} + 1")
  list(GET setting -1 iou)
  tool(run ${WORK_DIR}/det.txt --as bodies --flags bodyTracking ${setting} --gt ${gt}
       -o ${WORK_DIR}/tracked${n}.txt --summary-json ${WORK_DIR}/summary${n}.json)
  agree(${gt} ${WORK_DIR}/tracked${n}.txt ${WORK_DIR}/summary${n}.json ${iou})
endforeach()

# A synthetic scene scored against the true face boxes synth writes beside it.
tool(synth -o ${WORK_DIR}/scene.jsonl --frames 900 --seed 6)
foreach(setting "--iou;0.5" "--match-limit;50,50;--iou;0.4")
  math(EXPR n "${n} + 1")
  list(GET setting -1 iou)
  tool(run ${WORK_DIR}/scene.jsonl ${setting} --gt ${WORK_DIR}/scene.gt.txt
       -o ${WORK_DIR}/tracked${n}.txt --summary-json ${WORK_DIR}/summary${n}.json)
  agree(${WORK_DIR}/scene.gt.txt ${WORK_DIR}/tracked${n}.txt ${WORK_DIR}/summary${n}.json ${iou})
endforeach()
