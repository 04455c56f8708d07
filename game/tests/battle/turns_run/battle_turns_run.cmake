# Three turns in a row through the battle frames: the attack pages' run module (the real frame
# loop, loads, input, action list, battle menu task, result events, resolution and attack pages)
# with the real actor turn, party turn preparation, command loop, gear menu, automatic action,
# status timers, sprite upkeep, target choice and the enemy AI, and doubles for the HUD and the
# camera; pad presses through the runtime's pads choose the member's command. Uses the lists of
# battle_menu_strikes.cmake, which the glob includes first.
if(NOT DEFINED battle_menu_strikes_game_sources)
  message(FATAL_ERROR "battle_turns_run.cmake needs battle_menu_strikes.cmake's sources")
endif()
set(battle_turns_run_game_sources ${battle_menu_strikes_game_sources})
foreach(source battle/turn/actor_turn.cc battle/turn/turn_preparation.cc
    battle/turn/command_loop.cc battle/turn/gear_menu.cc battle/turn/automatic_action.cc
    battle/turn/status_timers.cc battle/turn/sprite_upkeep.cc battle/turn/target_choice.cc
    battle/turn/combo_commit.cc battle/ai/machine.cc battle/ai/pickers.cc battle/ai/rules.cc
    mode/game_data.cc tests/battle/turns_run/battle_turns_run_world.cc)
  list(APPEND battle_turns_run_game_sources ${CMAKE_CURRENT_SOURCE_DIR}/${source})
endforeach()

qel_add_test_module(qel_test_module_battle_turns_run OWN_BOOT PARTS 4 SOURCES
  ${battle_turns_run_game_sources} ${battle_loads_sound_sources}
  ${battle_loads_geometry_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_turns_run_tests MODULE qel_test_module_battle_turns_run
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/turns_run/battle_turns_run_test.cc
  LIBS qel::game_boot qel::devices qel::testkit_disc qel::testkit_battle qel::testkit_sound)
if(TARGET game_battle_turns_run_tests)
  target_include_directories(game_battle_turns_run_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()

# The benchmark of the heaviest frame of a party attack turn on the same booted battle.
qel_add_benchmark(bench_battle_turns_run
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/turns_run/battle_turns_run_bench.cc
  LIBS qel::game_boot qel::devices qel::testkit_disc qel::testkit_battle qel::testkit_sound
    qel_testkit GTest::gtest
    "$<LINK_GROUP:RESCAN,qel_game_native,qel_test_module_battle_turns_run>")
if(TARGET bench_battle_turns_run)
  target_include_directories(bench_battle_turns_run PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()
