# Shared helpers for host components: warnings, tests and benchmarks.

function(qel_host_warnings target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wno-missing-field-initializers>)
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
