# Field effects end to end on the field run's harness: the kit map with scripts of its own, one
# of which prepares a template and starts an effect on its actor.
if(TARGET qel_test_module_field_run)
  qel_add_module_test(game_field_run_effects_tests MODULE qel_test_module_field_run
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run_effects/field_run_effects_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run/field_run_host.cc
    LIBS ${field_run_host_libs})
  if(TARGET game_field_run_effects_tests)
    target_compile_definitions(game_field_run_effects_tests PRIVATE ${field_run_host_definitions})
  endif()
endif()
