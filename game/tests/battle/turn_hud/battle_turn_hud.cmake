# The turn HUD suite: the party status panel with its gauge bars, turn gauges and charge bar,
# the turn HUD's links in their order, and the late HUD with its report to the host; in one
# translated test module with the real glyph builders, number split, warning tint, status
# glyphs and primitive linking, and doubles of the battle menus' routines that mark where they
# ran; and the benchmark of the mode-1 HUD step.
set(battle_turn_hud_game_sources
  battle/hud/status_panel.cc battle/hud/turn_hud.cc battle/hud/panels.cc battle/hud/decimal.cc
  battle/hud/quads.cc battle/frame_utilities.cc battle/slot_masks.cc mode/game_data.cc
  system/gpu_prim.cc system/gpu_image.cc system/clib.cc runtime/loop.cc runtime/arithmetic.cc
  runtime/not_yet_built.cc tests/battle/hud/battle_hud_world.cc tests/battle/hud/battle_hud_sheet_doubles.cc
  tests/battle/hud_lists/battle_hud_lists_doubles.cc tests/battle/turn_hud/battle_turn_hud_doubles.cc
  tests/battle/turn_hud/battle_turn_hud_entries.cc)
list(TRANSFORM battle_turn_hud_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_battle_turn_hud STUB_EXPORTS SOURCES
  ${battle_turn_hud_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_turn_hud_tests MODULE qel_test_module_battle_turn_hud
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/turn_hud/battle_turn_hud_test.cc
  LIBS qel_testkit qel::core qel::testkit_battle)
if(TARGET game_battle_turn_hud_tests)
  target_include_directories(game_battle_turn_hud_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()

qel_add_benchmark(bench_battle_turn_hud
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/turn_hud/battle_turn_hud_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_battle_turn_hud qel::core)
if(TARGET bench_battle_turn_hud)
  target_include_directories(bench_battle_turn_hud PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()

# The turn HUD's pictures: the same routines with the real glyph sheet drawing the kit's sheet
# and the real draw pass linking the turn gauges; over 120 frames of counting timers the HUD
# entry walked by the reference rasteriser gives the goldens (regenerated with
# QEL_UPDATE_GOLDEN set, their SHA-256 beside them), and handed to the GPU device draws the same.
set(battle_turn_hud_picture_sources
  battle/hud/status_panel.cc battle/hud/turn_hud.cc battle/hud/panels.cc battle/hud/decimal.cc
  battle/hud/quads.cc battle/hud/draw.cc battle/frame_utilities.cc battle/slot_masks.cc
  mode/game_data.cc system/gpu_prim.cc system/gpu_image.cc system/clib.cc runtime/loop.cc
  runtime/arithmetic.cc runtime/not_yet_built.cc tests/battle/hud/battle_hud_world.cc
  tests/battle/turn_hud/battle_turn_hud_doubles.cc tests/battle/turn_hud/battle_turn_hud_entries.cc
  sprite/sheet.cc sprite/draw.cc system/geometry_vector.cc system/geometry_transform.cc
  system/geometry_matrix.cc gte/arithmetic.cc gte/commands.cc gte/transfers.cc
  tests/battle/hud_lists/battle_hud_lists_picture_adapter.cc)
list(TRANSFORM battle_turn_hud_picture_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
qel_add_test_module(qel_test_module_battle_turn_hud_picture STUB_EXPORTS SOURCES
  ${battle_turn_hud_picture_sources} ${QEL_DISPATCH_SOURCES})
qel_add_module_test(game_battle_turn_hud_picture_tests
  MODULE qel_test_module_battle_turn_hud_picture
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/turn_hud/battle_turn_hud_picture_test.cc
  LIBS qel::devices qel::gpu_reference qel::testkit_golden qel::testkit_battle qel::core)
if(TARGET game_battle_turn_hud_picture_tests)
  target_include_directories(game_battle_turn_hud_picture_tests PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(game_battle_turn_hud_picture_tests PRIVATE
    QEL_BATTLE_HUD_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
endif()
