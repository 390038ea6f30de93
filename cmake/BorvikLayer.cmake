# borvik_refresh_autogen(<target> <sources>)
# The moc step of a target only re-runs when a header it already knows
# changes, so a globbed header that appears later (a new file, a merge) would
# never be moc'ed and the link would fail on missing meta-object code. When the
# globbed list changes, drop the step's stamp so the next build re-runs it.
function(borvik_refresh_autogen target sources)
  string(SHA1 digest "${sources}")
  if(NOT digest STREQUAL "${BORVIK_AUTOGEN_DIGEST_${target}}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    set(BORVIK_AUTOGEN_DIGEST_${target} ${digest} CACHE INTERNAL "")
  endif()
endfunction()

# borvik_layer(<target> DIRS <dir>... [LIBS <lib>...])
# A static library made of every .cpp/.h under the given folders of src/.
# New files are picked up on the next build without touching CMake.
function(borvik_layer target)
  cmake_parse_arguments(L "" "" "DIRS;LIBS" ${ARGN})
  set(sources)
  foreach(dir ${L_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/src/${dir}/*.h)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    # A layer nobody has written yet still links.
    set(sources ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${sources} "")
  endif()
  add_library(${target} STATIC ${sources})
  borvik_refresh_autogen(${target} "${sources}")
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${L_LIBS})
endfunction()

# borvik_test(<name> DIRS <dir>... LIBS <lib>...)
# One gtest executable per layer; each test case is its own ctest entry.
function(borvik_test name)
  cmake_parse_arguments(T "" "" "DIRS;LIBS" ${ARGN})
  set(sources)
  foreach(dir ${T_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/tests/${dir}/*.h)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  borvik_refresh_autogen(${name} "${sources}")
  target_link_libraries(${name} PRIVATE borvik_test_support ${T_LIBS})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120)
endfunction()
