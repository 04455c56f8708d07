# The gear command menu's suite: the menu file read once, the entries by learned bits and
# seals, the cost digits, the cursor passes with title, icons and description, the confirm with
# the target choice and the fuel paid, and the cancel, in one translated test module with the
# real slot and flag masks and doubles for the disc, the heap, the texts, the HUD and the
# target choice.
set(battle_gear_menu_game_sources
  battle/turn/gear_menu.cc battle/slot_masks.cc
  runtime/loop.cc runtime/arithmetic.cc runtime/not_yet_built.cc system/clib.cc
  tests/battle/gear_menu/battle_gear_menu_world.cc tests/battle/gear_menu/battle_gear_menu_entries.cc)
list(TRANSFORM battle_gear_menu_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_battle_gear_menu STUB_EXPORTS SOURCES
  ${battle_gear_menu_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_gear_menu_tests MODULE qel_test_module_battle_gear_menu
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/gear_menu/battle_gear_menu_test.cc
  LIBS qel_testkit)
if(TARGET game_battle_gear_menu_tests)
  target_include_directories(game_battle_gear_menu_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()
