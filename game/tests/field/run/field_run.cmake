# The field run: the game program with doubles for what is not built yet, booted from a synthetic
# disc of its own (the disc helper reports through the test framework, which the benchmark links
# too) through the real runtime with its GPU, CD and sound devices; the kernel menu
# enters the field, whose main routine runs the kit map (scripts, an actor walking the mesh, the
# music) for hundreds of frames, with a save state restored midway, and one actor driven through
# actor commands to a golden trace; and the field frame's benchmark on the same run.
if(TARGET qel_game_program)
  qel_add_game_module(qel_test_module_field_run PARTS 16 SOURCES ${QEL_GAME_SOURCES}
    ${QEL_DISPATCH_SOURCES} ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run/field_run_doubles.cc
    LINK_OPTIONS --wrap=field_run_requests --wrap=gear_model_step_and_draw)
  set(field_run_host_definitions
    QEL_DISPATCH_DIGEST_GROUPS_FILE="${QEL_DISPATCH_DIGEST_GROUPS}"
    QEL_FIELD_RUN_MAP="${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run/field_run_map.json")
  set(field_run_host_libs qel::game_boot qel::testkit_disc qel::testkit_sound qel::testkit_field
    qel::devices)
  # The harness, compiled once for the suites on the standard kit map (those with a map of their
  # own compile it with theirs) at the benchmarks' level, as the frame loop the benchmarks time
  # is its own; a program that lists it beside these libraries takes this object.
  if(QEL_BUILD_TESTS)
    add_library(game_field_run_host OBJECT
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run/field_run_host.cc)
    target_link_libraries(game_field_run_host PUBLIC ${field_run_host_libs} qel_testkit)
    target_compile_definitions(game_field_run_host PRIVATE ${field_run_host_definitions})
    qel_host_warnings(game_field_run_host)
    list(APPEND field_run_host_libs game_field_run_host)
  endif()
  qel_add_module_test(game_field_run_tests MODULE qel_test_module_field_run
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run/field_run_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run/field_run_actor_trace_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run/field_run_host.cc
    LIBS ${field_run_host_libs})
  if(TARGET game_field_run_tests)
    target_compile_definitions(game_field_run_tests PRIVATE ${field_run_host_definitions}
      QEL_FIELD_RUN_TRACE_FILE="${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run/field_run_trace.txt"
      QEL_FIELD_RUN_ACTOR_TRACE_FILE="${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run/field_run_actor_trace.txt")
  endif()
  qel_add_benchmark(bench_field_run
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run/field_run_bench.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run/field_run_host.cc
    LIBS qel_testkit qel_game_native qel_test_module_field_run ${field_run_host_libs}
      GTest::gtest)
  if(TARGET bench_field_run)
    target_compile_definitions(bench_field_run PRIVATE ${field_run_host_definitions})
  endif()
endif()
