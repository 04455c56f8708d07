# Player control in the running field: the field run's module and host on the kit map's
# player-control scene (pad input walking the controlled actor, talk and touch entries, riding a
# short actor, a random battle requested at its step).
if(TARGET qel_game_program)
  qel_add_module_test(game_field_control_run_tests MODULE qel_test_module_field_run
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run_control/field_control_run_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run/field_run_host.cc
    LIBS ${field_run_host_libs})
  if(TARGET game_field_control_run_tests)
    target_compile_definitions(game_field_control_run_tests PRIVATE
      ${field_run_host_definitions})
  endif()
endif()
