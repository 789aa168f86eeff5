# Builds m7x220580_register with OVO_DRIVER_ROOT pointed at a directory laid
# out like the board's SDK, our driver header and the simulated module
# standing in for the board's, then checks that the tool was compiled against
# that header, links that library and runs on it.
# Run with -DSOURCE_DIR -DWORK_DIR -DHEADER -DLIBRARY -DGENERATOR
# -DMAKE_PROGRAM -DBUILD_TYPE -DSANITIZE -DREADELF, optionally -DTOOLCHAIN and
# -DEMULATOR (its words separated by spaces).
set(sdk ${WORK_DIR}/sdk)
set(build ${WORK_DIR}/build)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${sdk}/include/ovo ${sdk}/lib)
file(COPY_FILE ${HEADER} ${sdk}/include/ovo/M7X220580.h)
file(COPY_FILE ${LIBRARY} ${sdk}/lib/libovo-m7x220580.so.1)

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}")
  endif()
  set(step_output "${out}" PARENT_SCOPE)
endfunction()

set(configure ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -G ${GENERATOR}
    -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    -DQOR_WERROR=ON -DQOR_SANITIZE=${SANITIZE} -DQOR_BUILD_TESTS=OFF
    -DOVO_DRIVER_ROOT=${sdk})
if(TOOLCHAIN)
  list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()
run_step("configuring with OVO_DRIVER_ROOT" ${configure})
run_step("building m7x220580_register" ${CMAKE_COMMAND} --build ${build} --target m7x220580_register --parallel 2)
set(tool ${build}/register/m7x220580_register)

if(EXISTS ${build}/register/driver)
  message(FATAL_ERROR "the simulated module was configured although the SDK's driver was given")
endif()

# Every source of the tool that includes the driver header took the SDK's.
if(GENERATOR MATCHES "Ninja")
  run_step("reading the header dependencies" ${MAKE_PROGRAM} -C ${build} -t deps)
  if(NOT step_output MATCHES "${sdk}/include/ovo/M7X220580\\.h")
    message(FATAL_ERROR "no object depends on the SDK's header:\n${step_output}")
  endif()
  if(step_output MATCHES "${SOURCE_DIR}/register/driver/include")
    message(FATAL_ERROR "an object was compiled against the tree's own driver header:\n${step_output}")
  endif()
endif()

# Linked like the simulator build: by SONAME, through RUNPATH (here the SDK's
# library directory), without libqor. No recording build exists here.
run_step("checking the tool's linkage" ${CMAKE_COMMAND} -DREADELF=${READELF} -DTOOL=${tool}
         -DDRIVER_DIR=${sdk}/lib -DRECORDING_DIR=${WORK_DIR}/no-recording-build
         -P ${CMAKE_CURRENT_LIST_DIR}/check_linkage.cmake)

# The stand-in driver answers with the simulated module's version.
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
file(WRITE ${WORK_DIR}/input "3\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=OVO_SIM_ROM --unset=OVO_SIM_FAIL ${emulator} ${tool}
                INPUT_FILE ${WORK_DIR}/input OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out MATCHES " KVZ Version : KVZM7X2205801\\.0\\.3\\.20261222\n")
  message(FATAL_ERROR "the tool built against the SDK did not run on its driver (${rc}):\n${out}")
endif()
