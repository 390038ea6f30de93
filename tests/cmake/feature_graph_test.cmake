# The configure step's check of the features' declared dependencies, run as a
# script (cmake -P): each case declares a few features as their feature.cmake
# files would, and names the fault the check must report, or none.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/BorvikLayer.cmake)

function(declare_case)
  # Each argument is "<feature>:<dep>,<dep>" or "<feature>:" for none.
  set(names)
  foreach(entry ${ARGN})
    string(REPLACE ":" ";" parts "${entry}")
    list(GET parts 0 name)
    list(LENGTH parts count)
    set(deps)
    if(count GREATER 1)
      list(GET parts 1 depText)
      string(REPLACE "," ";" deps "${depText}")
    endif()
    set_property(GLOBAL PROPERTY BORVIK_FEATURE_DEPENDS_${name} ${deps})
    list(APPEND names ${name})
  endforeach()
  set(case_features ${names} PARENT_SCOPE)
endfunction()

set(failures 0)
macro(expect what expected)
  declare_case(${ARGN})
  borvik_feature_graph_error(error ${case_features})
  if(expected STREQUAL "")
    if(NOT error STREQUAL "")
      message(SEND_ERROR "${what}: expected no fault, got: ${error}")
      math(EXPR failures "${failures} + 1")
    endif()
  elseif(NOT error MATCHES "${expected}")
    message(SEND_ERROR "${what}: expected '${expected}', got: '${error}'")
    math(EXPR failures "${failures} + 1")
  endif()
endmacro()

expect("a chain and a diamond are sound" ""
  root: auth:root sync:auth,root ledger:auth,root home:auth,ledger)
expect("two features both ways" "features/ledger and features/home depend on each other both ways"
  root: ledger:root,home home:ledger)
expect("a loop of three" "in a loop: a -> b -> c -> a"
  a:b b:c c:a)
expect("a loop below a sound feature" "in a loop: b -> c -> d -> b"
  a:b b:c c:d d:b)
expect("a dependency on no feature" "features/ledger depends on 'reprots', which is no feature"
  root: ledger:root,reprots)
expect("a dependency on itself" "features/ledger declares a dependency on itself"
  ledger:ledger)

if(failures)
  message(FATAL_ERROR "${failures} case(s) failed")
endif()
message(STATUS "every case gave the expected answer")
