cmake_minimum_required(VERSION 3.25)
# Installs the build tree BUILD_DIR into a scratch prefix under WORK_DIR, then
# builds the consumer in CONSUMER_DIR against the installed copy - a minimal
# host (consumer.c, or consumer.cpp for LANGUAGE CXX) and the example scene
# SCENE_SOURCE - runs both and compares the scene's output with EXPECTED.
# METHOD "package": through find_package(qor) and qor::qor, with a project
# that enables LANGUAGE (C or CXX) only. METHOD "pkgconfig": with the flags of
# `pkg-config --cflags --libs qor`, PKG_CONFIG_PATH pointing into the prefix
# only, compiled by C_COMPILER (C99) or CXX_COMPILER (C++17 without exceptions
# or RTTI). EXTRA_FLAGS go to the consumer's compile and link (sanitizer
# builds). For a cross build, TOOLCHAIN_FILE configures the consumer and
# EMULATOR ('|'-separated) runs it.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " cmd "${ARGN}")
    message(FATAL_ERROR "failed (${rc}): ${cmd}\n${out}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
string(REPLACE "|" ";" emulator "${EMULATOR}")
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
separate_arguments(extra UNIX_COMMAND "${EXTRA_FLAGS}")

if(LANGUAGE STREQUAL "C")
  set(compiler ${C_COMPILER})
  set(strict -std=c99 -pedantic -Wall -Wextra -Werror)
  set(consumer_source ${CONSUMER_DIR}/consumer.c)
elseif(LANGUAGE STREQUAL "CXX")
  set(compiler ${CXX_COMPILER})
  set(strict -std=c++17 -fno-exceptions -fno-rtti -Wall -Wextra -Wpedantic -Wshadow
             -Wconversion -Wsign-conversion -Werror)
  set(consumer_source ${CONSUMER_DIR}/consumer.cpp)
else()
  message(FATAL_ERROR "unknown LANGUAGE '${LANGUAGE}'")
endif()

if(METHOD STREQUAL "package")
  set(build ${WORK_DIR}/consumer)
  set(toolchain "")
  if(TOOLCHAIN_FILE)
    # The toolchain re-roots package searches into its sysroot, so the
    # package is named directly.
    set(toolchain -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}
                  -Dqor_DIR=${prefix}/${LIBDIR}/cmake/qor)
  endif()
  run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${build} -G ${GENERATOR}
      -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}
      -DCMAKE_${LANGUAGE}_COMPILER=${compiler}
      -DCMAKE_PREFIX_PATH=${prefix}
      ${toolchain}
      -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
      -DSCENE_SOURCE=${SCENE_SOURCE}
      "-DCMAKE_${LANGUAGE}_FLAGS=${EXTRA_FLAGS}"
      "-DCMAKE_EXE_LINKER_FLAGS=${EXTRA_FLAGS}")
  run(${CMAKE_COMMAND} --build ${build})
  # The package must be the one just installed, not another copy on the host.
  file(STRINGS ${build}/CMakeCache.txt qor_dir REGEX "^qor_DIR:")
  if(NOT qor_dir MATCHES "${prefix}/")
    message(FATAL_ERROR "find_package(qor) did not use ${prefix}: ${qor_dir}")
  endif()
  set(programs ${build}/qor_consumer ${build}/qor_scene)
elseif(METHOD STREQUAL "pkgconfig")
  if(NOT PKG_CONFIG)
    message("pkg-config not found: skipped")
    cmake_language(EXIT 77)
  endif()
  set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
  set(ENV{PKG_CONFIG_LIBDIR} ${prefix}/${LIBDIR}/pkgconfig)
  run(${PKG_CONFIG} --cflags --libs qor)
  string(STRIP "${run_output}" flags)
  # The flags must lead into the prefix the package was installed to.
  if(NOT flags MATCHES "-I${prefix}/" OR NOT flags MATCHES "-L${prefix}/")
    message(FATAL_ERROR "pkg-config flags do not point into ${prefix}: ${flags}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  run(${compiler} ${strict} ${extra} ${consumer_source} ${flags} -o ${WORK_DIR}/qor_consumer)
  run(${compiler} ${strict} ${extra} ${SCENE_SOURCE} ${flags} -o ${WORK_DIR}/qor_scene)
  set(programs ${WORK_DIR}/qor_consumer ${WORK_DIR}/qor_scene)
else()
  message(FATAL_ERROR "unknown METHOD '${METHOD}'")
endif()

list(GET programs 0 consumer)
list(GET programs 1 scene)
run(${emulator} ${consumer})
set(consumer_output "${run_output}")
run(${emulator} ${scene})
file(READ ${EXPECTED} expected)
if(NOT run_output STREQUAL expected)
  file(WRITE ${WORK_DIR}/scene.actual "${run_output}")
  message(FATAL_ERROR "output of ${scene} differs from ${EXPECTED}; it is in "
                      "${WORK_DIR}/scene.actual")
endif()
message("${LANGUAGE} ${METHOD}: ${consumer_output}scene: output identical to ${EXPECTED}")
