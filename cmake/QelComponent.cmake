# Shared helpers for host components: warnings, tests and benchmarks.

function(qel_host_warnings target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wno-missing-field-initializers>)
endfunction()

# Test units are compiled at -O1: their cost is the code the optimiser makes of the fixtures' and
# GoogleTest's templates instantiated in each unit, and -O2 makes it slower to build for no test
# that runs faster. (-O1 warns of "maybe uninitialized" members of std::variant that are not.)
# Builds with debug information keep their own level.
set(QEL_TEST_CXX_OPTIONS $<$<CONFIG:Release>:-O1> $<$<CONFIG:Release>:-Wno-maybe-uninitialized>)

# GoogleTest, the JSON library and the standard headers the suites use, precompiled once and
# reused by every test program. A compiler cache cannot cache units that use a precompiled
# header, so the default leaves it off when a launcher is set.
if(CMAKE_CXX_COMPILER_LAUNCHER)
  set(qel_test_pch_default OFF)
else()
  set(qel_test_pch_default ON)
endif()
option(QEL_TEST_PRECOMPILED_HEADERS "Precompile the headers every test unit uses"
  ${qel_test_pch_default})

function(qel_test_precompiled_headers)
  if(TARGET qel_test_pch OR NOT QEL_TEST_PRECOMPILED_HEADERS)
    return()
  endif()
  find_package(nlohmann_json 3.11 REQUIRED)
  add_library(qel_test_pch OBJECT ${PROJECT_SOURCE_DIR}/qel-testkit/src/precompiled.cc)
  target_link_libraries(qel_test_pch PRIVATE GTest::gtest GTest::gmock
    nlohmann_json::nlohmann_json)
  # The JSON layer's setting (qel-core/json), the same in every test that reads JSON; the header
  # is only valid for units compiled with the same macros it depends on.
  target_compile_definitions(qel_test_pch PUBLIC JSON_USE_IMPLICIT_CONVERSIONS=0)
  target_compile_options(qel_test_pch PRIVATE ${QEL_TEST_CXX_OPTIONS})
  qel_host_warnings(qel_test_pch)
  target_precompile_headers(qel_test_pch PRIVATE
    <gtest/gtest.h> <gmock/gmock.h> <nlohmann/json.hpp>
    <algorithm> <array> <chrono> <cstdint> <cstring> <deque> <expected> <filesystem> <fstream>
    <functional> <map> <memory> <optional> <set> <span> <sstream> <string> <string_view>
    <unordered_map> <utility> <variant> <vector>)
endfunction()

# qel_add_test(NAME SOURCES... LIBS... [ENVIRONMENT env]): one GoogleTest executable, its tests
# registered with ctest (run with the environment when one is given).
function(qel_add_test name)
  if(NOT QEL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(arg "" "ENVIRONMENT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  qel_host_warnings(${name})
  target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${QEL_TEST_CXX_OPTIONS}>)
  qel_test_precompiled_headers()
  if(TARGET qel_test_pch)
    target_compile_definitions(${name} PRIVATE JSON_USE_IMPLICIT_CONVERSIONS=0)
    target_precompile_headers(${name} REUSE_FROM qel_test_pch)
  endif()
  if(arg_ENVIRONMENT)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# qel_add_benchmark(NAME SOURCES... LIBS...): a Google Benchmark program; run by hand, not by ctest.
function(qel_add_benchmark name)
  if(NOT QEL_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} benchmark::benchmark benchmark::benchmark_main)
  qel_host_warnings(${name})
endfunction()
