# The field's dialogue end to end on the field run's harness: a kit map of its own with a message
# table and portrait files, a scripted scene of messages, a choice, four windows and two on top.
if(TARGET qel_test_module_field_run)
  qel_add_module_test(game_field_run_dialogue_tests MODULE qel_test_module_field_run
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run_dialogue/field_run_dialogue_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run/field_run_host.cc
    LIBS ${field_run_host_libs})
  if(TARGET game_field_run_dialogue_tests)
    target_compile_definitions(game_field_run_dialogue_tests PRIVATE ${field_run_host_definitions}
      QEL_FIELD_RUN_DIALOGUE_MAP="${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run_dialogue/field_run_dialogue_map.json")
  endif()
endif()
