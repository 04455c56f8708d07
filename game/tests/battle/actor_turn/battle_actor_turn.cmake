# The actor turn's suite: the party turn's preparation, the command loop's leave and the whole
# turn of an enemy or a member, in one translated test module with the real slot masks and
# doubles that log every phase the turn calls.
set(battle_actor_turn_game_sources
  battle/turn/actor_turn.cc battle/turn/turn_preparation.cc battle/slot_masks.cc
  runtime/loop.cc runtime/arithmetic.cc runtime/not_yet_built.cc system/clib.cc
  tests/battle/actor_turn/battle_actor_turn_world.cc tests/battle/actor_turn/battle_actor_turn_entries.cc)
list(TRANSFORM battle_actor_turn_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_battle_actor_turn STUB_EXPORTS SOURCES
  ${battle_actor_turn_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_actor_turn_tests MODULE qel_test_module_battle_actor_turn
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/actor_turn/battle_actor_turn_test.cc
  LIBS qel_testkit)
if(TARGET game_battle_actor_turn_tests)
  target_include_directories(game_battle_actor_turn_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()
