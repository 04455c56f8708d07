# The booted battle from the field: the field run's module and host on a disc that carries the
# battle kit's whole battle beside the kit map, whose encounter the player walks into; the battle
# is fought to its end and the field resumes as it was.
if(TARGET qel_test_module_field_run)
  qel_add_module_test(game_field_run_battle_tests MODULE qel_test_module_field_run
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run_battle/field_run_battle_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run/field_run_host.cc
    LIBS ${field_run_host_libs} qel::testkit_battle qel::testkit_menu qel::context)
  if(TARGET game_field_run_battle_tests)
    target_include_directories(game_field_run_battle_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_definitions(game_field_run_battle_tests PRIVATE ${field_run_host_definitions}
      QEL_BATTLE_RUN_DESCRIPTION="${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/run/battle_run.json")
  endif()
endif()
