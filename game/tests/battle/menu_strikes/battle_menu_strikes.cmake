# The attack pages through the battle frames: the battle menu run's module with the real attack
# pages, attack step and its reaction rules beside the real frame loop, loads, menu task, result
# events and resolution, and doubles for the HUD's page routines; scripted key codes strike a
# kit enemy on the party page and on the gear page, one pass a frame; and the benchmark of one
# party strike. Uses the lists of battle_loads.cmake and battle_menu_run.cmake, which the glob
# includes first.
if(NOT DEFINED battle_menu_run_game_sources)
  message(FATAL_ERROR "battle_menu_strikes.cmake needs battle_menu_run.cmake's sources")
endif()
set(battle_menu_strikes_game_sources ${battle_menu_run_game_sources})
foreach(source battle/turn/attack_pages.cc battle/turn/command_execution.cc
    tests/battle/menu_strikes/battle_menu_strikes_world.cc)
  list(APPEND battle_menu_strikes_game_sources ${CMAKE_CURRENT_SOURCE_DIR}/${source})
endforeach()

qel_add_test_module(qel_test_module_battle_menu_strikes OWN_BOOT PARTS 4 SOURCES
  ${battle_menu_strikes_game_sources} ${battle_loads_sound_sources}
  ${battle_loads_geometry_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_menu_strikes_tests MODULE qel_test_module_battle_menu_strikes
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/menu_strikes/battle_menu_strikes_test.cc
  LIBS qel::game_boot qel::devices qel::testkit_disc qel::testkit_battle qel::testkit_sound)
if(TARGET game_battle_menu_strikes_tests)
  target_include_directories(game_battle_menu_strikes_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()

# The benchmark's module: the combat suite's module (the commit, the resolution, the result
# events and the chain rows with its doubles of the HUD, text, images and frame wait) with the
# real attack pages and attack step, and doubles for the pages' other services.
if(NOT DEFINED battle_combat_game_sources)
  message(FATAL_ERROR "battle_menu_strikes.cmake needs battle_combat.cmake's sources")
endif()
set(battle_strike_bench_game_sources ${battle_combat_game_sources})
list(FILTER battle_strike_bench_game_sources EXCLUDE REGEX "battle_combat_entries\\.cc$")
foreach(source battle/turn/attack_pages.cc battle/turn/command_execution.cc
    tests/battle/menu_strikes/battle_strike_bench_world.cc)
  list(APPEND battle_strike_bench_game_sources ${CMAKE_CURRENT_SOURCE_DIR}/${source})
endforeach()
qel_add_test_module(qel_test_module_battle_strike_bench STUB_EXPORTS SOURCES
  ${battle_strike_bench_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_benchmark(bench_battle_strike
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/menu_strikes/battle_strike_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_battle_strike_bench qel::testkit_battle)
if(TARGET bench_battle_strike)
  target_include_directories(bench_battle_strike PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()
