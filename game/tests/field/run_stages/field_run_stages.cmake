# The field frame's stages timed one by one: the field run's module built again with the frame's
# stage marks (the shipped frame has none), which the benchmark's host times as the debug-break
# import passes them, on the field run's harness and kit map.
if(TARGET qel_game_program AND QEL_BUILD_BENCHMARKS)
  qel_add_game_module(qel_test_module_field_run_marked PARTS 16 DEFINES QEL_FIELD_STAGE_MARKS
    SOURCES ${QEL_GAME_SOURCES} ${QEL_DISPATCH_SOURCES}
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run/field_run_doubles.cc
    LINK_OPTIONS --wrap=field_run_requests --wrap=gear_model_step_and_draw)
  qel_add_benchmark(bench_field_stages
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run_stages/field_run_stage_bench.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run/field_run_host.cc
    LIBS qel_testkit qel_game_native qel_test_module_field_run_marked ${field_run_host_libs}
      GTest::gtest)
  if(TARGET bench_field_stages)
    target_compile_definitions(bench_field_stages PRIVATE ${field_run_host_definitions})
    target_include_directories(bench_field_stages PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
endif()
