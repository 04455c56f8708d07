# The enemy AI suite: the script machine's opcode table, the conditions with their OR groups,
# the rule skipping, the reaction inputs, the target pickers against a host model of their
# draws, the queries and effects, the enemy's turn with its name and the reaction pass, in one
# translated test module with the real slot tests, formation groups, turn timers and random
# numbers and doubles for the text, the image upload, the list's play and the event script; and
# the benchmark of a 200-instruction script.
set(battle_ai_game_sources
  battle/ai/machine.cc battle/ai/pickers.cc battle/ai/rules.cc battle/slot_masks.cc
  battle/attributes.cc battle/turn_timers.cc battle/turn/target_choice.cc
  battle/turn/formation_groups.cc mode/game_data.cc
  runtime/loop.cc runtime/arithmetic.cc runtime/not_yet_built.cc system/clib.cc
  tests/battle/ai/battle_ai_world.cc tests/battle/ai/battle_ai_entries.cc)
list(TRANSFORM battle_ai_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_battle_ai STUB_EXPORTS SOURCES
  ${battle_ai_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_ai_tests MODULE qel_test_module_battle_ai SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/ai/battle_ai_test.cc
  LIBS qel_testkit qel::testkit_battle)
if(TARGET game_battle_ai_tests)
  target_include_directories(game_battle_ai_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()

qel_add_benchmark(bench_battle_ai
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/ai/battle_ai_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_battle_ai qel::core)
if(TARGET bench_battle_ai)
  target_include_directories(bench_battle_ai PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()
