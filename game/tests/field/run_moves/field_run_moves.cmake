# The actors' movement commands end to end on the field run's harness: a kit map of its own with a
# wall and a raised second layer, whose walker walks, moves around the wall, jumps onto the upper
# layer and falls back to a golden trace, and a player walk held by a platform actor until it gives
# up.
if(TARGET qel_test_module_field_run)
  qel_add_module_test(game_field_run_moves_tests MODULE qel_test_module_field_run
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run_moves/field_run_moves_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run/field_run_host.cc
    LIBS ${field_run_host_libs} qel::testkit_models)
  if(TARGET game_field_run_moves_tests)
    target_compile_definitions(game_field_run_moves_tests PRIVATE ${field_run_host_definitions}
      QEL_FIELD_RUN_MOVES_MAP="${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run_moves/field_run_moves_map.json"
      QEL_FIELD_RUN_MOVES_TRACE="${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run_moves/field_run_moves_trace.txt")
  endif()
endif()
