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

# borvik_feature(<name> [DEPENDS <feature>...])
# A feature's own declaration, in src/features/<name>/feature.cmake: the other
# features whose headers it may include. Like a plug-in's declared
# dependencies, it is read before anything is built, so a feature that leans
# on one it did not declare fails to compile, and two features that lean on
# each other stop the configure step.
function(borvik_feature name)
  cmake_parse_arguments(F "" "" "DEPENDS" ${ARGN})
  get_filename_component(folder "${CMAKE_CURRENT_LIST_DIR}" NAME)
  if(NOT name STREQUAL folder)
    message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE} declares the feature '${name}': "
      "a feature is named after its folder, '${folder}'")
  endif()
  set_property(GLOBAL APPEND PROPERTY BORVIK_FEATURES ${name})
  set_property(GLOBAL PROPERTY BORVIK_FEATURE_DEPENDS_${name} ${F_DEPENDS})
endfunction()

# borvik_feature_graph_error(<out-var> <feature>...)
# Sets <out-var> to what is wrong with the declared dependencies of the given
# features, or to nothing: a dependency on no feature or on itself, two
# features that depend on each other both ways, or a longer loop. Features in
# a loop are one feature in two folders, or share something that belongs in
# the kit (shared/, core/) or behind an interface of the one that owns it.
function(borvik_feature_graph_error out)
  set(features ${ARGN})
  foreach(feature ${features})
    get_property(deps GLOBAL PROPERTY BORVIK_FEATURE_DEPENDS_${feature})
    foreach(dep ${deps})
      if(dep STREQUAL feature)
        set(${out} "features/${feature} declares a dependency on itself" PARENT_SCOPE)
        return()
      endif()
      if(NOT dep IN_LIST features)
        set(${out} "features/${feature} depends on '${dep}', which is no feature (no src/features/${dep}/feature.cmake)"
          PARENT_SCOPE)
        return()
      endif()
      get_property(back GLOBAL PROPERTY BORVIK_FEATURE_DEPENDS_${dep})
      if(feature IN_LIST back)
        string(CONCAT text "features/${feature} and features/${dep} depend on each other both ways: move what "
          "they share to the kit, or behind an interface of the one that owns it")
        set(${out} "${text}" PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endforeach()
  # Longer loops: a depth-first walk from every feature, along the path so far.
  set_property(GLOBAL PROPERTY BORVIK_FEATURE_WALKED "")
  foreach(feature ${features})
    _borvik_feature_walk(loop "${feature}" "")
    if(loop)
      list(JOIN loop " -> " text)
      set(${out} "features depend on each other in a loop: ${text}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

function(_borvik_feature_walk out feature path)
  set(${out} "" PARENT_SCOPE)
  if(feature IN_LIST path)
    list(FIND path ${feature} start)
    list(SUBLIST path ${start} -1 loop)
    list(APPEND loop ${feature})
    set(${out} "${loop}" PARENT_SCOPE)
    return()
  endif()
  get_property(walked GLOBAL PROPERTY BORVIK_FEATURE_WALKED)
  if(feature IN_LIST walked)
    return()
  endif()
  list(APPEND path ${feature})
  get_property(deps GLOBAL PROPERTY BORVIK_FEATURE_DEPENDS_${feature})
  foreach(dep ${deps})
    _borvik_feature_walk(loop "${dep}" "${path}")
    if(loop)
      set(${out} "${loop}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY BORVIK_FEATURE_WALKED ${feature})
endfunction()

# borvik_features(<target> DIR <dir> [PUBLIC <lib>...] [PRIVATE <lib>...] [PRECOMPILE_FROM <host>])
# Every folder of src/<dir>/ is a feature and must declare itself in its
# feature.cmake (borvik_feature above); a new folder joins with no edit here.
# Each feature is a library of its own, <target>_<name>, made of its files and
# linking the given layers and the features it declared. Its include root
# holds a link to its own folder only, so a feature sees the headers of the
# layers below, its own, and those of the features it declared, and nothing
# else: an include of another feature's header fails to compile until the
# feature declares it. <target> itself is every feature together, for what
# sits above them (start-up, the tests). With BORVIK_PCH the features use the
# headers precompiled by PRECOMPILE_FROM (borvik_pch_host).
function(borvik_features target)
  cmake_parse_arguments(L "" "DIR;PRECOMPILE_FROM" "PUBLIC;PRIVATE" ${ARGN})
  set_property(GLOBAL PROPERTY BORVIK_FEATURES "")
  # A folder or a declaration that appears later configures again on the next build.
  file(GLOB folders LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/src/${L_DIR}
    ${CMAKE_SOURCE_DIR}/src/${L_DIR}/*)
  file(GLOB declarations CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${L_DIR}/*/feature.cmake)
  foreach(folder ${folders})
    if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/src/${L_DIR}/${folder})
      continue()
    endif()
    set(declaration ${CMAKE_SOURCE_DIR}/src/${L_DIR}/${folder}/feature.cmake)
    if(NOT EXISTS ${declaration})
      message(FATAL_ERROR "src/${L_DIR}/${folder} has no feature.cmake: declare the feature there, "
        "borvik_feature(${folder} DEPENDS <the features it includes>)")
    endif()
    include(${declaration})
  endforeach()
  get_property(features GLOBAL PROPERTY BORVIK_FEATURES)
  borvik_feature_graph_error(error ${features})
  if(error)
    message(FATAL_ERROR "${error}")
  endif()

  set(all ${CMAKE_BINARY_DIR}/layers/${target})
  file(REMOVE_RECURSE ${all})
  file(MAKE_DIRECTORY ${all}/${L_DIR})
  add_library(${target} INTERFACE)
  target_include_directories(${target} INTERFACE ${all})
  foreach(feature ${features})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${L_DIR}/${feature} ${all}/${L_DIR}/${feature} SYMBOLIC)
    get_property(deps GLOBAL PROPERTY BORVIK_FEATURE_DEPENDS_${feature})
    list(TRANSFORM deps PREPEND ${target}_)
    # A layer of one folder: its include root links that folder only.
    borvik_layer(${target}_${feature} DIRS ${L_DIR}/${feature}
      PUBLIC ${L_PUBLIC}
      PRIVATE ${L_PRIVATE} ${deps})
    target_compile_options(${target}_${feature} PRIVATE ${BORVIK_SCREEN_CODE_OPTIONS})
    if(L_PRECOMPILE_FROM)
      borvik_precompile(${target}_${feature} FROM ${L_PRECOMPILE_FROM})
    endif()
    target_link_libraries(${target} INTERFACE ${target}_${feature})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY BORVIK_CLAIMED_DIRS ${L_DIR})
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
  # Most test programs declare no QObject; for those the moc step and its
  # compile are pure cost on a clean build. A test file that comes to declare
  # one needs a fresh configure (`cmake .`), as a new file does.
  set(needs_moc FALSE)
  foreach(source ${sources})
    file(STRINGS ${source} declares REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
    if(declares)
      set(needs_moc TRUE)
      break()
    endif()
  endforeach()
  if(NOT needs_moc)
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  endif()
  target_link_libraries(${name} PRIVATE borvik_test_support ${T_LIBS})
  target_compile_options(${name} PRIVATE ${BORVIK_TEST_CODE_OPTIONS})
  borvik_precompile(${name} FROM borvik_tests_pch)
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

# borvik_pch_host(<name> HEADERS <header>... LIBS <lib>... [OPTIONS <flag>...])
# A library of no source that precompiles the given headers once, with the
# flags of the targets that will use them (borvik_precompile ... FROM <name>).
# Each precompiled header costs seconds to make and over a hundred megabytes
# on disk under the sanitizers; a handful of them, shared, rather than one per
# library keeps a cold build small on a two-core machine.
function(borvik_pch_host name)
  if(NOT BORVIK_PCH)
    return()
  endif()
  cmake_parse_arguments(H "" "" "HEADERS;LIBS;OPTIONS" ${ARGN})
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp "")
  add_library(${name} STATIC ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${name} PRIVATE ${H_LIBS})
  target_compile_options(${name} PRIVATE ${H_OPTIONS})
  target_precompile_headers(${name} PRIVATE ${H_HEADERS})
endfunction()

# borvik_precompile(<target> FROM <host>)
function(borvik_precompile target)
  cmake_parse_arguments(P "" "FROM" "" ${ARGN})
  if(BORVIK_PCH)
    target_precompile_headers(${target} REUSE_FROM ${P_FROM})
  endif()
endfunction()
