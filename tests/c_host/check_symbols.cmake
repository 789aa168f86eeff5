cmake_minimum_required(VERSION 3.25)
# Checks the symbols of the archive ARCHIVE (NM is the toolchain's nm) against
# three rules and fails naming every offender:
#   1. no undefined symbol from the C++ runtime: the standard library (std::),
#      the ABI support (__cxa_, __gxx_, __cxxabiv1), operator new and delete,
#      the unwinder or dynamic_cast;
#   2. every defined external symbol is either a QOR_ function declared in a
#      public header of HEADER_DIR or lies in namespace qor, so no internal
#      name can clash with a host's own;
#   3. no data or bss symbol at all, external or file-local: the library
#      keeps its state in handles only (read-only constants are allowed).
# A clean archive must also reference malloc and free and define at least one
# QOR_ function, so an empty or unreadable listing cannot pass.
function(qor_nm out)
  execute_process(COMMAND ${NM} ${ARGN} ${ARCHIVE}
    OUTPUT_VARIABLE listing RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} ${ARGN} ${ARCHIVE} failed: ${err}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${listing}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# The QOR_ functions that the public headers declare.
file(GLOB headers ${HEADER_DIR}/*.h)
set(declared "")
foreach(header ${headers})
  file(STRINGS ${header} header_lines)
  foreach(line IN LISTS header_lines)
    if(line MATCHES "^[ \t]*#")
      continue()
    endif()
    string(REGEX MATCHALL "QOR_[A-Za-z0-9_]+[ \t]*\\(" calls "${line}")
    foreach(call ${calls})
      string(REGEX REPLACE "[ \t]*\\($" "" name "${call}")
      list(APPEND declared ${name})
    endforeach()
  endforeach()
endforeach()
if(NOT declared)
  message(FATAL_ERROR "no QOR_ function declared in ${HEADER_DIR}/*.h")
endif()

set(failed FALSE)

# Rule 1, on the raw and the demangled names of the undefined symbols.
qor_nm(raw_lines -u)
qor_nm(demangled_lines -u -C)
set(undefined "")
set(runtime "")
foreach(line IN LISTS raw_lines)
  string(STRIP "${line}" line)
  # Lines are "U name" for undefined symbols; member headers have no "U ".
  if(NOT line MATCHES "^U ")
    continue()
  endif()
  string(REGEX REPLACE "^U +" "" name "${line}")
  list(APPEND undefined ${name})
  if(name MATCHES "^(__cxa_|__gxx_|_Znw|_Zna|_Zdl|_Zda|_Unwind|__dynamic_cast)"
     OR name MATCHES "__cxxabiv1")
    list(APPEND runtime "${name}")
  endif()
endforeach()
foreach(line IN LISTS demangled_lines)
  string(STRIP "${line}" line)
  if(line MATCHES "^U " AND line MATCHES "(std::|__cxxabiv1|operator new|operator delete)")
    string(REGEX REPLACE "^U +" "" name "${line}")
    list(APPEND runtime "${name}")
  endif()
endforeach()
if(runtime)
  list(REMOVE_DUPLICATES runtime)
  foreach(name ${runtime})
    message("C++ runtime symbol: ${name}")
  endforeach()
  set(failed TRUE)
endif()

# Rules 2 and 3 read the defined symbols, "address type name", once raw (a
# name in namespace qor mangles to _ZN3qor..., after any qualifiers of a
# member) and once demangled for the messages; both listings are in the same
# order.
qor_nm(defined_raw --defined-only)
qor_nm(defined_demangled --defined-only -C)
list(LENGTH defined_raw n_raw)
list(LENGTH defined_demangled n_demangled)
if(NOT n_raw EQUAL n_demangled)
  message(FATAL_ERROR "${NM} --defined-only gave ${n_raw} lines raw, ${n_demangled} demangled")
endif()
set(exported "")
if(n_raw GREATER 0)
  math(EXPR last "${n_raw} - 1")
  foreach(i RANGE ${last})
    list(GET defined_raw ${i} line)
    if(NOT line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) (.+)$")
      continue()
    endif()
    set(type "${CMAKE_MATCH_1}")
    set(raw_name "${CMAKE_MATCH_2}")
    list(GET defined_demangled ${i} shown)
    string(REGEX REPLACE "^[0-9a-fA-F]+ [A-Za-z] " "" shown "${shown}")
    # Data, bss, small data, common and weak or unique objects.
    if(type MATCHES "^[bBdDgGsSCuvV]$")
      message("data symbol (${type}): ${shown}")
      set(failed TRUE)
      continue()
    endif()
    # Lower-case types are file-local.
    if(type MATCHES "^[a-z]$" OR raw_name MATCHES "^_ZN[rVKRO]*3qor")
      continue()
    endif()
    if(type STREQUAL "T" AND raw_name IN_LIST declared)
      list(APPEND exported ${raw_name})
      continue()
    endif()
    message("external symbol outside namespace qor and the public headers (${type}): ${shown}")
    set(failed TRUE)
  endforeach()
endif()

if(failed)
  message(FATAL_ERROR "${ARCHIVE} breaks a symbol rule")
endif()
foreach(required malloc free)
  if(NOT required IN_LIST undefined)
    message(FATAL_ERROR "${ARCHIVE}: ${required} is not among the undefined symbols; "
                        "the listing of ${NM} is not what this check expects")
  endif()
endforeach()
if(NOT exported)
  message(FATAL_ERROR "${ARCHIVE}: no QOR_ function is defined; the listing of ${NM} "
                      "is not what this check expects")
endif()
message("${ARCHIVE}: no C++ runtime symbol among the undefined ones, every external "
        "symbol a public QOR_ function or in namespace qor, no data symbol")
