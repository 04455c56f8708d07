# The battle combat suite: the attack and defence values with the element adjustment, the status
# rolls with their timers and messages, the eight formulas reached through the formula table's
# dispatch rows (with random cross-checks against a host model of the rules), the combo pattern
# rule, the gear combo recorder with the chain rows (against a host model of what it strikes and
# draws), the deathblow commands' opening and sealing, and the resolution of whole actions on foot
# and in gears with the gear formulas, in one translated test module with the
# out-of-action rule of the standing commands and logging doubles of the HUD, text and image
# services; and the benchmarks of formula 0 for one target, of a whole action and of a battle
# action list of 32 attacks executed with their resolutions.
set(battle_combat_game_sources
  battle/combat/values.cc battle/combat/statuses.cc battle/combat/formulas.cc
  battle/combat/deathblows.cc battle/combat/chains.cc battle/turn/standing_commands.cc battle/turn/formation_groups.cc
  battle/actions/resolve_action.cc battle/actions/gear_action.cc battle/resolve/result_events.cc
  battle/ai/action_list.cc battle/attributes.cc
  battle/slot_masks.cc runtime/loop.cc runtime/arithmetic.cc runtime/not_yet_built.cc
  system/clib.cc tests/battle/combat/battle_combat_world.cc tests/battle/combat/battle_combat_entries.cc)
list(TRANSFORM battle_combat_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_battle_combat STUB_EXPORTS SOURCES
  ${battle_combat_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_combat_tests MODULE qel_test_module_battle_combat
  SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/combat/battle_combat_values_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/combat/battle_combat_statuses_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/combat/battle_combat_formulas_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/combat/battle_combat_deathblows_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/combat/battle_combat_chains_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/combat/battle_actions_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/combat/battle_actions_random_test.cc
  LIBS qel_testkit qel::testkit_battle)
if(TARGET game_battle_combat_tests)
  target_include_directories(game_battle_combat_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()

qel_add_benchmark(bench_battle_combat
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/combat/battle_combat_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_battle_combat qel::testkit_battle qel::core)
if(TARGET bench_battle_combat)
  target_include_directories(bench_battle_combat PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()
