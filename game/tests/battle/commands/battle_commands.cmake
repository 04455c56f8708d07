# The command executors' suite: the attack step with its approach, next step command, events
# and the struck enemy's reaction rules, the art, and the item with every effect flag, the
# revival, the out-of-action effect and the special effects, in one translated test module with
# the real result events and slot masks and doubles for the commit, the rule machine, the frame,
# the groups, camera, menu, HUD and statuses.
set(battle_commands_game_sources
  battle/turn/command_execution.cc battle/resolve/result_events.cc battle/slot_masks.cc
  runtime/loop.cc runtime/arithmetic.cc runtime/not_yet_built.cc system/clib.cc
  tests/battle/commands/battle_commands_world.cc tests/battle/commands/battle_commands_entries.cc)
list(TRANSFORM battle_commands_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_battle_commands STUB_EXPORTS SOURCES
  ${battle_commands_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_commands_tests MODULE qel_test_module_battle_commands SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/commands/battle_commands_test.cc
  LIBS qel_testkit)
if(TARGET game_battle_commands_tests)
  target_include_directories(game_battle_commands_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()
