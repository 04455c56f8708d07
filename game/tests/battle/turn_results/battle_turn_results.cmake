# The battle turn and results suite: the formation groups, the standing commands, the slot
# tests, the default attack order, the direction search (with a random cross-check against a
# host model of its windows and distances), the target choice's refusals and flags driven by
# scripted keys, the result events (with a
# random cross-check against a host model), the results shown over the slots, the knock-down
# and the reaction event, in one translated test module with doubles for the battle frame, the
# sprites, camera, HUD, objects and loads; and the benchmark of the default order and four
# direction searches.
set(battle_turn_results_game_sources
  battle/turn/formation_groups.cc battle/turn/standing_commands.cc battle/turn/target_choice.cc
  battle/resolve/result_events.cc battle/resolve/results_display.cc battle/slot_masks.cc
  runtime/loop.cc runtime/arithmetic.cc runtime/not_yet_built.cc system/clib.cc
  system/geometry_vector.cc gte/arithmetic.cc gte/commands.cc gte/transfers.cc
  tests/battle/turn_results/battle_turn_results_world.cc tests/battle/turn_results/battle_turn_results_entries.cc)
list(TRANSFORM battle_turn_results_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_battle_turn_results STUB_EXPORTS PARTS 2 SOURCES
  ${battle_turn_results_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_turn_results_tests MODULE qel_test_module_battle_turn_results
  SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/turn_results/battle_formation_groups_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/turn_results/battle_standing_commands_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/turn_results/battle_target_choice_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/turn_results/battle_result_events_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/turn_results/battle_results_display_test.cc
  LIBS qel_testkit)
if(TARGET game_battle_turn_results_tests)
  target_include_directories(game_battle_turn_results_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()

qel_add_benchmark(bench_battle_turn_results
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/turn_results/battle_turn_results_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_battle_turn_results qel::core)
if(TARGET bench_battle_turn_results)
  target_include_directories(bench_battle_turn_results PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()
