# The battle menu run end to end: the battle loads suite's module, booted the same way by the
# real runtime from a synthetic disc with the battle kit's directories, with the real action
# list, battle menu, result-event writer and the real resolution (actions, combat formulas,
# standing commands) beside the real frame loop and loads, and doubles only for the sprite
# scripts, the walking and facing routines, the camera and the HUD. An enemy's list plays from
# the action list through the frames to the next actor's command file read from the disc; a
# cancel in mid-walk puts the actor home. Uses the lists of battle_loads.cmake, which the glob
# includes first.
if(NOT DEFINED battle_loads_game_sources)
  message(FATAL_ERROR "battle_menu_run.cmake needs battle_loads.cmake's sources")
endif()
set(battle_menu_run_game_sources ${battle_loads_game_sources})
foreach(source battle/ai/action_list.cc battle/turn/battle_menu.cc battle/resolve/result_events.cc
    battle/combat/values.cc battle/combat/statuses.cc battle/combat/formulas.cc
    battle/combat/deathblows.cc battle/combat/chains.cc battle/turn/standing_commands.cc
    battle/turn/formation_groups.cc battle/actions/resolve_action.cc
    battle/actions/gear_action.cc battle/attributes.cc tests/battle/menu_run/battle_menu_run_world.cc)
  list(APPEND battle_menu_run_game_sources ${CMAKE_CURRENT_SOURCE_DIR}/${source})
endforeach()

qel_add_test_module(qel_test_module_battle_menu_run OWN_BOOT PARTS 4 SOURCES
  ${battle_menu_run_game_sources} ${battle_loads_sound_sources}
  ${battle_loads_geometry_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_menu_run_tests MODULE qel_test_module_battle_menu_run
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/menu_run/battle_menu_run_test.cc
  LIBS qel::game_boot qel::devices qel::testkit_disc qel::testkit_battle qel::testkit_sound)
if(TARGET game_battle_menu_run_tests)
  target_include_directories(game_battle_menu_run_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()
