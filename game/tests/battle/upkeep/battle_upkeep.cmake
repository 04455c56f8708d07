# The turn upkeep suite: the status countdown as one table of cases, the end-of-turn drain with
# its popups, the sprite upkeep's passes with the status marks' effect sprites, and the automatic
# action against a host model of its draws, in one translated test module with the real result
# events, slot masks and random numbers and doubles for the frame, the sprites, HUD, objects,
# camera, standing commands and command executors; and the benchmark of the countdown and drain
# of eleven slots.
set(battle_upkeep_game_sources
  battle/turn/status_timers.cc battle/turn/sprite_upkeep.cc battle/turn/automatic_action.cc
  battle/resolve/result_events.cc battle/slot_masks.cc mode/game_data.cc
  runtime/loop.cc runtime/arithmetic.cc runtime/not_yet_built.cc system/clib.cc
  tests/battle/upkeep/battle_upkeep_world.cc tests/battle/upkeep/battle_upkeep_entries.cc)
list(TRANSFORM battle_upkeep_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_battle_upkeep STUB_EXPORTS SOURCES
  ${battle_upkeep_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_upkeep_tests MODULE qel_test_module_battle_upkeep SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/upkeep/battle_upkeep_test.cc
  LIBS qel_testkit)
if(TARGET game_battle_upkeep_tests)
  target_include_directories(game_battle_upkeep_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()

qel_add_benchmark(bench_battle_upkeep
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/upkeep/battle_upkeep_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_battle_upkeep qel::core)
if(TARGET bench_battle_upkeep)
  target_include_directories(bench_battle_upkeep PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()
