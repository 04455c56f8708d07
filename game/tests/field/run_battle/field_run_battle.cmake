# The booted battle from the field: the field run's module and host on a disc that carries the
# battle kit's whole battle beside the kit map, whose encounter the player walks into; the battle
# is fought to its end and the field resumes as it was.
#
# The field's battle run `game_field_run_battle_tests` (`game/tests/field/run_battle/`) boots the
# field run's module from a disc with the kit map and the field overlay beside the kit battle
# (`add_battle`): the map's encounter set holds the kit formation, the player walks into the mesh's
# edge and stands there, a script draws the encounter picks, and the field's own encounter step
# rolls the formation (its weight put in memory: no field routine writes the weights); the field
# changes to the battle track and enters mode 2 through the mode kernel, the battle is fought to its
# end by strikes at the ring (`battle_run::BattleSteps`), circle ends the results, and the field
# resumes with its variables, actors and camera as it left them, fading in from black, the rewards
# in the game data, no battle block left and the task lists empty.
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
