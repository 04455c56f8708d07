# Shared helpers for host components: warnings, tests and benchmarks.

function(qel_host_warnings target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wno-missing-field-initializers>)
endfunction()

# Test units are compiled at -Og: their cost is the code the optimiser makes of the fixtures' and
# GoogleTest's templates instantiated in each unit, and -O1 makes a unit a seventh to a quarter
# slower to build (-O2 slower still) for no test that runs faster: the work a test waits on is in
# the libraries and the translated modules, which keep their own levels. (The optimiser warns of
# "maybe uninitialized" members of std::variant that are not.) Builds with debug information keep
# their own level.
set(QEL_TEST_CXX_OPTIONS $<$<CONFIG:Release>:-Og> $<$<CONFIG:Release>:-Wno-maybe-uninitialized>)

# GoogleTest (or Google Benchmark), the JSON library and the standard headers the suites use,
# precompiled once and reused by every test program (or benchmark). A compiler cache cannot cache
# units that use a precompiled header, so the default leaves them off when a launcher is set.
if(CMAKE_CXX_COMPILER_LAUNCHER)
  set(qel_pch_default OFF)
else()
  set(qel_pch_default ON)
endif()
option(QEL_PRECOMPILED_HEADERS "Precompile the headers every test and benchmark unit uses"
  ${qel_pch_default})

# The standard headers many units use, the JSON library's and the harness's own (GoogleTest or
# Google Benchmark) for one of the two shared precompiled headers.
set(QEL_PRECOMPILED_STANDARD_HEADERS
  <algorithm> <array> <bit> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <deque>
  <expected> <filesystem> <fstream> <functional> <iterator> <limits> <map> <memory> <numbers>
  <numeric> <optional> <random> <set> <span> <sstream> <string> <string_view> <thread> <tuple>
  <unordered_map> <utility> <variant> <vector>)

# qel_shared_precompiled_header(TARGET LIBS... HEADERS... [OPTIONS...] [INCLUDES...]): TARGET, whose
# precompiled header the test programs (or the benchmarks) reuse, made once. The header is only
# valid for units compiled with the macros it depends on, so it is built with their flags.
function(qel_shared_precompiled_header target)
  cmake_parse_arguments(arg "" "" "LIBS;HEADERS;OPTIONS;INCLUDES" ${ARGN})
  if(TARGET ${target})
    return()
  endif()
  add_library(${target} OBJECT ${PROJECT_SOURCE_DIR}/qel-testkit/src/precompiled.cc)
  target_link_libraries(${target} PRIVATE ${arg_LIBS})
  target_include_directories(${target} PRIVATE ${arg_INCLUDES})
  # SDL's _REENTRANT, which every unit reusing the header is given too, so that its programs'
  # units may reuse it: the C library has the macro raise the POSIX level only, which the GNU C++
  # compiler's _GNU_SOURCE already sets.
  target_compile_definitions(${target} PRIVATE _REENTRANT)
  target_compile_options(${target} PRIVATE ${arg_OPTIONS})
  qel_host_warnings(${target})
  target_precompile_headers(${target} PRIVATE ${arg_HEADERS} ${QEL_PRECOMPILED_STANDARD_HEADERS})
endfunction()

# A unit's fixed cost (the headers every test unit reads, and the templates instantiated for them
# at the end of each unit, which a precompiled header does not save) is paid once per batch: a
# test program and benchmark, a component's or a game suite's, compile their units eight to a
# translation unit. (Two of the world map run's units take 41 s of compile alone and 24 s as one.)
# A batch's units share one anonymous namespace, so a unit keeps its file-scope helpers in a
# namespace named after its file (`namespace pose_test { namespace {`); a unit whose names would
# still clash with another's in a batch (helpers beside a fixture's members, say) is named below
# and compiled on its own.
option(QEL_UNITY_TESTS "Compile the components' test and benchmark units in batches" ON)
set(QEL_UNITY_BATCH_SIZE 8)
# The units whose names clash with a neighbour's in their batch, from the project's folder.
set(QEL_UNITY_SEPARATE_UNITS
  game/tests/field/run/field_run_host.cc
  game/tests/hooks/scene_hooks/scene_reference.cc
  game/tests/models/models/models_reference.cc
  game/tests/movie/mode/movie_mode_disc.cc
  game/tests/movie/movie/movie_disc.cc
  game/tests/system/cd/cd_drive.cc
  qel-gpu/tests/deferred_test.cc
  qel-toolkit/tests/draw_test.cc
)

foreach(unit ${QEL_UNITY_SEPARATE_UNITS})
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${unit})
    message(WARNING "QEL_UNITY_SEPARATE_UNITS names ${unit}, which is not in the tree")
  endif()
endforeach()

# Batches `target`'s units when they are enabled.
function(qel_batch_test_units target)
  if(NOT QEL_UNITY_TESTS)
    return()
  endif()
  # Named whether the unit is among the sources yet or joins the target later.
  set(separate)
  foreach(unit ${QEL_UNITY_SEPARATE_UNITS})
    list(APPEND separate ${PROJECT_SOURCE_DIR}/${unit})
  endforeach()
  set_source_files_properties(${separate} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
    UNITY_BUILD_BATCH_SIZE ${QEL_UNITY_BATCH_SIZE})
endfunction()

# Reuses the shared precompiled header `pch` in `target`'s units, when they are enabled.
function(qel_reuse_precompiled_header target pch)
  if(NOT QEL_PRECOMPILED_HEADERS)
    return()
  endif()
  qel_shared_precompiled_header(${pch} ${ARGN})
  target_compile_definitions(${target} PRIVATE _REENTRANT)
  target_precompile_headers(${target} REUSE_FROM ${pch})
endfunction()

# Sets `out` to `sources` less those one of `libs` compiles itself: a helper unit several programs
# list beside the library that holds it (a suite's host harness, say) is compiled once there.
function(qel_sources_not_in_libs out sources libs)
  set(compiled)
  foreach(lib ${libs})
    if(NOT TARGET ${lib})
      continue()
    endif()
    get_target_property(real ${lib} ALIASED_TARGET)
    if(NOT real)
      set(real ${lib})
    endif()
    get_target_property(type ${real} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(dir ${real} SOURCE_DIR)
    get_target_property(lib_sources ${real} SOURCES)
    foreach(src ${lib_sources})
      if(NOT src MATCHES "^\\$<")
        get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${dir})
        list(APPEND compiled ${abs})
      endif()
    endforeach()
  endforeach()
  set(kept)
  foreach(src ${sources})
    get_filename_component(abs ${src} ABSOLUTE)
    if(NOT abs IN_LIST compiled)
      list(APPEND kept ${src})
    endif()
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# qel_add_test_helper(NAME SOURCES... LIBS...): helper units several test and benchmark programs
# list (a host model, a harness), compiled once in the object library NAME at the benchmarks'
# level; a program listing one of them among its sources links NAME in its place. Declared before
# the programs that list them.
function(qel_add_test_helper name)
  if(NOT QEL_BUILD_TESTS AND NOT QEL_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} OBJECT ${arg_SOURCES})
  target_link_libraries(${name} PUBLIC ${arg_LIBS})
  qel_host_warnings(${name})
  foreach(src ${arg_SOURCES})
    get_filename_component(abs ${src} ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY QEL_TEST_HELPER_SOURCES ${abs})
    set_property(GLOBAL APPEND PROPERTY QEL_TEST_HELPER_TARGETS ${name})
  endforeach()
endfunction()

# Sets `out_sources` to `sources` less the helpers qel_add_test_helper compiles, and `out_libs` to
# `libs` with those helpers' libraries.
function(qel_take_test_helpers out_sources out_libs sources libs)
  get_property(helper_sources GLOBAL PROPERTY QEL_TEST_HELPER_SOURCES)
  get_property(helper_targets GLOBAL PROPERTY QEL_TEST_HELPER_TARGETS)
  set(kept)
  set(taken ${libs})
  foreach(src ${sources})
    get_filename_component(abs ${src} ABSOLUTE)
    list(FIND helper_sources ${abs} at)
    if(at EQUAL -1)
      list(APPEND kept ${src})
    else()
      list(GET helper_targets ${at} helper)
      list(APPEND taken ${helper})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES taken)
  set(${out_sources} ${kept} PARENT_SCOPE)
  set(${out_libs} ${taken} PARENT_SCOPE)
endfunction()

# The host headers most units of a module's test program read (the game suites' and the runtime's:
# the kit's module harness, the module boundary, the devices and the JSON layer), precompiled
# beside GoogleTest's for those programs alone; a game suite's batch compiles some 4 % faster.
set(QEL_MODULE_TEST_HEADERS <qel_testkit/module_test.h> <qel_testkit/geometry_tables.h>
  <qel_core/devices/gpu.h> <qel_core/json/json.h>)
set(QEL_MODULE_TEST_HEADER_LIBS qel_testkit qel_game_native qel_core_devices qel_core_json)

# Every test ends within a bound, so that a hang fails it instead of holding the run: a test
# program's cases take QEL_TEST_TIMEOUT seconds unless the program names its own, and a
# directory's other tests take it from qel_bound_tests, called after the directory's last
# add_test, unless they name their own. The test `tests_have_time_limits` finds any left out.
set(QEL_TEST_TIMEOUT 300)

function(qel_bound_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test ${tests})
    get_test_property(${test} TIMEOUT timeout)
    if(NOT timeout)
      set_tests_properties(${test} PROPERTIES TIMEOUT ${QEL_TEST_TIMEOUT})
    endif()
  endforeach()
endfunction()

# qel_add_test(NAME SOURCES... LIBS... [ENVIRONMENT env] [TIMEOUT seconds] [MODULE_HARNESS]): one
# GoogleTest executable, its tests registered with ctest (run with the environment when one is
# given). MODULE_HARNESS: a module's host, whose units take the module tests' precompiled header.
function(qel_add_test name)
  if(NOT QEL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(arg "MODULE_HARNESS" "ENVIRONMENT;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  qel_take_test_helpers(sources libs "${arg_SOURCES}" "${arg_LIBS}")
  qel_sources_not_in_libs(sources "${sources}" "${libs}")
  add_executable(${name} ${sources})
  set_property(TARGET ${name} PROPERTY QEL_TEST_PROGRAM ON)
  target_link_libraries(${name} PRIVATE ${libs} GTest::gtest GTest::gtest_main GTest::gmock)
  qel_host_warnings(${name})
  target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${QEL_TEST_CXX_OPTIONS}>)
  if(arg_MODULE_HARNESS)
    # The game's own headers the harness reads (runtime/cells.h) are found from game/.
    qel_reuse_precompiled_header(${name} qel_module_test_pch
      LIBS GTest::gtest GTest::gmock ${QEL_MODULE_TEST_HEADER_LIBS}
      HEADERS <gtest/gtest.h> <gmock/gmock.h> ${QEL_MODULE_TEST_HEADERS}
      INCLUDES ${PROJECT_SOURCE_DIR}/game OPTIONS ${QEL_TEST_CXX_OPTIONS})
  else()
    qel_reuse_precompiled_header(${name} qel_test_pch LIBS GTest::gtest GTest::gmock
      HEADERS <gtest/gtest.h> <gmock/gmock.h> OPTIONS ${QEL_TEST_CXX_OPTIONS})
  endif()
  qel_batch_test_units(${name})
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT ${QEL_TEST_TIMEOUT})
  endif()
  # The discovery spreads a list's items over the properties that follow (a second variable
  # takes ENVIRONMENT_MODIFICATION).
  list(LENGTH arg_ENVIRONMENT variables)
  if(variables GREATER 1)
    message(FATAL_ERROR "qel_add_test(${name}): ENVIRONMENT takes one variable")
  endif()
  if(arg_ENVIRONMENT)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}" TIMEOUT ${arg_TIMEOUT})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${arg_TIMEOUT})
  endif()
endfunction()

# A suite's sanitized copy, built in every build so that a read of freed memory or past an end
# fails a run without a sanitized build (`sanitized.*`, label `sanitized`): its units and the
# library sources it names are compiled under AddressSanitizer and UndefinedBehaviorSanitizer,
# the rest links as built. The sanitizers' allocator serves the whole program, so a block freed
# or overrun is caught in the sanitized code whoever made it, while the translated module and the
# devices a copy does not name keep their speed. The standard library checks its indexes but does
# not mark spare capacity: a vector grown by code built without the marks and read by code built
# with them would be reported.
set(QEL_SANITIZED_OPTIONS -fsanitize=address,undefined -fno-sanitize-recover=all
  -fno-omit-frame-pointer)

# Target `name` compiles as `of` does (its include directories, definitions and options), under
# the sanitizers and with the standard library's index checks.
function(qel_compile_sanitized_as name of)
  target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:${of},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${name} PRIVATE $<TARGET_PROPERTY:${of},COMPILE_DEFINITIONS>
    _GLIBCXX_ASSERTIONS)
  target_compile_options(${name} PRIVATE $<TARGET_PROPERTY:${of},COMPILE_OPTIONS>
    ${QEL_SANITIZED_OPTIONS})
endfunction()

# qel_add_sanitized_objects(NAME OF library [SOURCES...]): the library's sources (or those named)
# compiled again under the sanitizers as the library compiles them; a sanitized copy linking NAME
# takes these objects in place of the library's own.
function(qel_add_sanitized_objects name)
  if(NOT QEL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(arg "" "OF" "SOURCES" ${ARGN})
  if(NOT arg_SOURCES)
    get_target_property(arg_SOURCES ${arg_OF} SOURCES)
  endif()
  add_library(${name} OBJECT ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_OF})
  qel_compile_sanitized_as(${name} ${arg_OF})
endfunction()

# qel_add_sanitized_test(NAME OF program [MODULE] [UNITS...] [OBJECTS...]): the cases of test
# program `program` (or of those of its units named) again in program NAME, its units sanitized,
# linking what `program` links with the sanitized `objects` (qel_add_sanitized_objects) first.
# MODULE: `program` hosts a translated module, whose memory is mapped outside the sanitizers'
# heap (qel-testkit/module/mapped_module_memory.c). Kept off the shared precompiled headers, which
# are built without the sanitizers. Called once `program` has its libraries.
function(qel_add_sanitized_test name)
  if(NOT QEL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(arg "MODULE" "OF" "UNITS;OBJECTS" ${ARGN})
  if(arg_MODULE)
    list(APPEND arg_OBJECTS qel_testkit_mapped_module_memory)
  endif()
  if(NOT arg_UNITS)
    get_target_property(arg_UNITS ${arg_OF} SOURCES)
  endif()
  get_target_property(libs ${arg_OF} LINK_LIBRARIES)
  add_executable(${name} ${arg_UNITS})
  set_property(TARGET ${name} PROPERTY QEL_TEST_PROGRAM ON)
  target_link_libraries(${name} PRIVATE ${arg_OBJECTS} ${libs})
  qel_compile_sanitized_as(${name} ${arg_OF})
  target_link_options(${name} PRIVATE ${QEL_SANITIZED_OPTIONS})
  qel_batch_test_units(${name})
  gtest_discover_tests(${name} TEST_PREFIX "sanitized." DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${QEL_TEST_TIMEOUT} LABELS sanitized)
endfunction()

# qel_add_benchmark(NAME SOURCES... LIBS...): a Google Benchmark program; run by hand, not by ctest.
function(qel_add_benchmark name)
  if(NOT QEL_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  qel_take_test_helpers(sources libs "${arg_SOURCES}" "${arg_LIBS}")
  qel_sources_not_in_libs(sources "${sources}" "${libs}")
  add_executable(${name} ${sources})
  set_property(TARGET ${name} PROPERTY QEL_TEST_PROGRAM ON)
  target_link_libraries(${name} PRIVATE ${libs} benchmark::benchmark benchmark::benchmark_main)
  qel_host_warnings(${name})
  qel_reuse_precompiled_header(${name} qel_benchmark_pch LIBS benchmark::benchmark
    HEADERS <benchmark/benchmark.h>)
  qel_batch_test_units(${name})
endfunction()

# Test and benchmark programs a component declares itself (add_executable, for a setting of their
# own) compile as qel_add_test's and qel_add_benchmark's do: test units at the tests' level, both
# on their shared precompiled header (a fifth less compile time for the desktop's, the host's and
# the renderer's test units). Their units are not batched: most read names a neighbour declares.
# Called once every component is in, over `dir` and below.
function(qel_treat_own_test_programs dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(treated ${target} QEL_TEST_PROGRAM)
    if(NOT type STREQUAL "EXECUTABLE" OR treated)
      continue()
    endif()
    get_target_property(libs ${target} LINK_LIBRARIES)
    if(libs MATCHES "GTest::(gtest|gmock)")
      target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${QEL_TEST_CXX_OPTIONS}>)
      if(TARGET qel_test_pch)
        qel_reuse_precompiled_header(${target} qel_test_pch)
      endif()
    elseif(libs MATCHES "benchmark::benchmark")
      if(TARGET qel_benchmark_pch)
        qel_reuse_precompiled_header(${target} qel_benchmark_pch)
      endif()
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    qel_treat_own_test_programs(${sub})
  endforeach()
endfunction()
