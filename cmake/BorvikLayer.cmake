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

# Every folder of src/ that some layer has claimed; checked by
# borvik_check_layer_folders() once all layers are declared.
set_property(GLOBAL PROPERTY BORVIK_CLAIMED_DIRS "")

# borvik_layer(<target> DIRS <dir>... [SHARED] [PUBLIC <lib>...] [PRIVATE <lib>...])
# A library made of every .cpp/.h under the given folders of src/. New files
# and new subfolders are picked up on the next build without touching CMake.
#
# src/ itself is on nobody's include path. Each layer gets its own include
# root in the build tree holding links to its folders only, so a file sees
# the headers of its own layer and of the layers it links, and nothing else:
# an include that points the wrong way fails to compile.
function(borvik_layer target)
  cmake_parse_arguments(L "SHARED" "" "DIRS;PUBLIC;PRIVATE" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  file(REMOVE_RECURSE ${root})
  set(sources)
  foreach(dir ${L_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/src/${dir}/*.h)
    list(APPEND sources ${found})
    get_filename_component(parent ${root}/${dir} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    # A folder nobody has written yet still gets its link: it works once the folder appears.
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${dir} ${root}/${dir} SYMBOLIC)
    set_property(GLOBAL APPEND PROPERTY BORVIK_CLAIMED_DIRS ${dir})
  endforeach()
  if(NOT sources)
    # A layer nobody has written yet still links.
    set(sources ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${sources} "")
  endif()
  if(L_SHARED)
    add_library(${target} SHARED ${sources})
  else()
    add_library(${target} STATIC ${sources})
  endif()
  borvik_refresh_autogen(${target} "${sources}")
  target_include_directories(${target} PUBLIC ${root})
  target_link_libraries(${target} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
endfunction()

# borvik_check_layer_folders()
# A folder of src/ (or of src/core/) that no layer claims would be left out of
# the build without a word; stop at configure time instead.
function(borvik_check_layer_folders)
  get_property(claimed GLOBAL PROPERTY BORVIK_CLAIMED_DIRS)
  file(GLOB top LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/src/*)
  file(GLOB core LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/src/core/*)
  foreach(dir ${top} ${core})
    if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/src/${dir} OR dir STREQUAL "core")
      continue()
    endif()
    if(NOT dir IN_LIST claimed)
      message(FATAL_ERROR "src/${dir} belongs to no layer: add it to a borvik_layer() in src/CMakeLists.txt")
    endif()
  endforeach()
endfunction()

# borvik_test(<name> DIRS <dir>... LIBS <lib>...)
# One gtest executable per layer; each test case is its own ctest entry. Tests
# may include any header of the layers they link, and the support headers of tests/.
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
  borvik_precompile(${name} ${BORVIK_PCH_WIDGETS} <gtest/gtest.h>)
  if(BORVIK_TEST_SHARDS GREATER 0)
    # Each program runs as that many entries, each one process that runs its
    # share of the cases (gtest's own sharding). A process takes about a
    # quarter of a second to load Qt and the app's libraries: one a case is
    # half of a suite's time on a two-core machine.
    foreach(shard RANGE 1 ${BORVIK_TEST_SHARDS})
      math(EXPR index "${shard} - 1")
      add_test(NAME ${name}.shard${shard} COMMAND ${name} --gtest_brief=1)
      set_tests_properties(${name}.shard${shard} PROPERTIES TIMEOUT 1200 LABELS ${name}
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${BORVIK_TEST_SHARDS};GTEST_SHARD_INDEX=${index}")
    endforeach()
    return()
  endif()
  # A parameterised case is listed by the name its table gives it
  # (tests/support/test_names.h), never by a dump of its parameter's bytes.
  # Each case carries its executable's name as a label, so a run can pick
  # suites (`ctest -L tests_data`).
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES TIMEOUT 120 LABELS ${name})
endfunction()

# The headers most files include, by what a target may use. Only with BORVIK_PCH.
set(BORVIK_PCH_CORE <QString> <QList> <QHash> <QObject> <QDateTime> <QFuture> <optional> <functional>
  <memory> <vector>)
set(BORVIK_PCH_WIDGETS ${BORVIK_PCH_CORE} <QWidget> <QLabel> <QBoxLayout> <QPainter>)

# borvik_precompile(<target> <header>...)
function(borvik_precompile target)
  if(BORVIK_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()
