# The geometry coprocessor and geometry library, in one test module with a test entry.
set(gte_dir ${CMAKE_CURRENT_SOURCE_DIR})
file(GLOB gte_sources CONFIGURE_DEPENDS ${gte_dir}/gte/*.cc ${gte_dir}/system/geometry*.cc)
qel_add_test_module(qel_test_module_gte SOURCES ${gte_sources} ${gte_dir}/tests/gte/gte/gte_entries.cc
  STUB_EXPORTS PARTS 2)

qel_add_module_test(game_gte_tests MODULE qel_test_module_gte
  SOURCES ${gte_dir}/tests/gte/gte/gte_test.cc ${gte_dir}/tests/gte/gte/gte_reference.cc)
target_include_directories(game_gte_tests PRIVATE ${gte_dir})
qel_add_module_test(game_gte_random_tests MODULE qel_test_module_gte
  SOURCES ${gte_dir}/tests/gte/gte/gte_random_test.cc ${gte_dir}/tests/gte/gte/gte_reference.cc)
target_include_directories(game_gte_random_tests PRIVATE ${gte_dir})
qel_add_module_test(game_geometry_tests MODULE qel_test_module_gte
  SOURCES ${gte_dir}/tests/gte/gte/geometry_test.cc ${gte_dir}/tests/gte/gte/gte_reference.cc)
target_include_directories(game_geometry_tests PRIVATE ${gte_dir})

qel_add_benchmark(bench_gte SOURCES ${gte_dir}/tests/gte/gte/gte_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_gte)
if(TARGET bench_gte)
  target_include_directories(bench_gte PRIVATE ${gte_dir})
endif()
