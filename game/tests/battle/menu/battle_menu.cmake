# The battle menu and action list suite: the action list's entries and events, the commit with
# the reward scale, the menu's open, states and area-event player, the cancel and the end of the
# action, and whole lists played through frames, in one translated test module with the real
# result-event writer and doubles for the frame, the sprites, camera, HUD, loads and the
# resolution; and the benchmark of a 32-entry list.
set(battle_menu_game_sources
  battle/ai/action_list.cc battle/turn/battle_menu.cc battle/resolve/result_events.cc
  battle/slot_masks.cc battle/attributes.cc runtime/loop.cc runtime/arithmetic.cc
  runtime/not_yet_built.cc system/clib.cc
  tests/battle/menu/battle_menu_world.cc tests/battle/menu/battle_menu_entries.cc)
list(TRANSFORM battle_menu_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_battle_menu STUB_EXPORTS SOURCES
  ${battle_menu_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_menu_tests MODULE qel_test_module_battle_menu SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/menu/battle_action_list_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/menu/battle_menu_test.cc
  LIBS qel_testkit)
if(TARGET game_battle_menu_tests)
  target_include_directories(game_battle_menu_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()
