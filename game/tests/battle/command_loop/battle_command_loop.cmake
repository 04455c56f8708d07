# The command loop's suite: the ring with its seals, guard and far moves, every ring command,
# the panel's draw, shades and dimming, and the action-point gauge, in one translated test
# module with the real slot masks and primitive setters and doubles for the HUD, the pages,
# the menus, the standing commands and the frame wait, which feeds the host's keys.
set(battle_command_loop_game_sources
  battle/turn/command_loop.cc battle/slot_masks.cc system/gpu_prim.cc
  runtime/loop.cc runtime/arithmetic.cc runtime/not_yet_built.cc system/clib.cc
  tests/battle/command_loop/battle_command_loop_world.cc tests/battle/command_loop/battle_command_loop_entries.cc)
list(TRANSFORM battle_command_loop_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_battle_command_loop STUB_EXPORTS SOURCES
  ${battle_command_loop_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_command_loop_tests MODULE qel_test_module_battle_command_loop
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/command_loop/battle_command_loop_test.cc
  LIBS qel_testkit)
if(TARGET game_battle_command_loop_tests)
  target_include_directories(game_battle_command_loop_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()
