# The turn HUD suite: the party status panel with its gauge bars, turn gauges and charge bar,
# the turn HUD's links in their order, and the late HUD with its report to the host; in one
# translated test module with the real glyph builders, number split, warning tint, status
# glyphs and primitive linking, and doubles of the battle menus' routines that mark where they
# ran; and the benchmark of the mode-1 HUD step.
set(battle_turn_hud_game_sources
  battle/hud/status_panel.cc battle/hud/turn_hud.cc battle/hud/panels.cc battle/hud/decimal.cc
  battle/hud/quads.cc battle/frame_utilities.cc battle/slot_masks.cc mode/game_data.cc
  system/gpu_prim.cc system/gpu_image.cc system/clib.cc runtime/loop.cc runtime/arithmetic.cc
  runtime/not_yet_built.cc tests/battle_hud_world.cc tests/battle_hud_sheet_doubles.cc
  tests/battle_hud_lists_doubles.cc tests/battle_turn_hud_doubles.cc
  tests/battle_turn_hud_entries.cc)
list(TRANSFORM battle_turn_hud_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_battle_turn_hud STUB_EXPORTS SOURCES
  ${battle_turn_hud_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_turn_hud_tests MODULE qel_test_module_battle_turn_hud
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle_turn_hud_test.cc
  LIBS qel_testkit qel::core qel::testkit_battle)
if(TARGET game_battle_turn_hud_tests)
  target_include_directories(game_battle_turn_hud_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()
