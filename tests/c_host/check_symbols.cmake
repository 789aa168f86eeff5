cmake_minimum_required(VERSION 3.25)
# Fails when the archive ARCHIVE has an undefined symbol from the C++ runtime:
# the standard library (std::), the ABI support (__cxa_, __gxx_, __cxxabiv1),
# operator new and delete, the unwinder or dynamic_cast. NM is the toolchain's
# nm. A clean archive must also reference malloc and free, so an empty or
# unreadable listing cannot pass.
execute_process(COMMAND ${NM} -u ${ARCHIVE}
  OUTPUT_VARIABLE raw RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} -u ${ARCHIVE} failed: ${err}")
endif()
execute_process(COMMAND ${NM} -u -C ${ARCHIVE}
  OUTPUT_VARIABLE demangled RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} -u -C ${ARCHIVE} failed: ${err}")
endif()

set(offenders "")
string(REGEX MATCHALL "[^\n]+" raw_lines "${raw}")
string(REGEX MATCHALL "[^\n]+" demangled_lines "${demangled}")
list(LENGTH raw_lines n)
if(n GREATER 0)
  math(EXPR last "${n} - 1")
  foreach(i RANGE ${last})
    list(GET raw_lines ${i} line)
    string(STRIP "${line}" line)
    # Lines are "U name" for undefined symbols; member headers have no "U ".
    if(NOT line MATCHES "^U ")
      continue()
    endif()
    string(REGEX REPLACE "^U +" "" name "${line}")
    list(APPEND undefined ${name})
    if(name MATCHES "^(__cxa_|__gxx_|_Znw|_Zna|_Zdl|_Zda|_Unwind|__dynamic_cast)"
       OR name MATCHES "__cxxabiv1")
      list(APPEND offenders "${name}")
    endif()
  endforeach()
endif()
foreach(line ${demangled_lines})
  string(STRIP "${line}" line)
  if(line MATCHES "^U " AND line MATCHES "(std::|__cxxabiv1|operator new|operator delete)")
    string(REGEX REPLACE "^U +" "" name "${line}")
    list(APPEND offenders "${name}")
  endif()
endforeach()

if(offenders)
  list(REMOVE_DUPLICATES offenders)
  foreach(name ${offenders})
    message("C++ runtime symbol: ${name}")
  endforeach()
  message(FATAL_ERROR "${ARCHIVE} depends on the C++ runtime")
endif()
foreach(required malloc free)
  if(NOT required IN_LIST undefined)
    message(FATAL_ERROR "${ARCHIVE}: ${required} is not among the undefined symbols; "
                        "the listing of ${NM} is not what this check expects:\n${raw}")
  endif()
endforeach()
message("${ARCHIVE}: no C++ runtime symbol among the undefined ones")
