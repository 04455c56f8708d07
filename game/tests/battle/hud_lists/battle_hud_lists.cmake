# The HUD lists suite: the HUD primitive lists with the warnings' blink, the party panels and the
# turn marker's flight, the refresh flags, the HP tint and the shown condition, the two number
# formats, the gear HUD with its booster, and the stepped-line marker against a host model over
# a seeded random generator; in one translated test module with the real primitive setters,
# flag masks, C library and random byte, and the battle HUD suite's doubles for the battle heap,
# the frame wait and the glyph sheet; and the benchmark of one frame's lists and one gear HUD.
set(battle_hud_lists_game_sources
  battle/hud/lists.cc battle/hud/panels.cc battle/hud/decimal.cc battle/hud/gear_hud.cc
  battle/hud/stepped_line.cc battle/hud/quads.cc battle/frame_utilities.cc battle/slot_masks.cc
  mode/game_data.cc system/gpu_prim.cc system/gpu_image.cc system/clib.cc runtime/loop.cc runtime/arithmetic.cc
  runtime/not_yet_built.cc tests/battle/hud/battle_hud_world.cc tests/battle/hud_lists/battle_hud_lists_entries.cc)
list(TRANSFORM battle_hud_lists_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_battle_hud_lists STUB_EXPORTS SOURCES
  ${battle_hud_lists_game_sources} ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/hud/battle_hud_sheet_doubles.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/hud_lists/battle_hud_lists_doubles.cc ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_hud_lists_tests MODULE qel_test_module_battle_hud_lists
  SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/hud_lists/battle_hud_lists_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/hud_lists/battle_hud_panels_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/hud_lists/battle_gear_hud_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/hud_lists/battle_stepped_line_test.cc
  LIBS qel_testkit qel::core qel::testkit_battle)
if(TARGET game_battle_hud_lists_tests)
  target_include_directories(game_battle_hud_lists_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()

qel_add_benchmark(bench_battle_hud_lists
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/hud_lists/battle_hud_lists_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_battle_hud_lists qel::core)
if(TARGET bench_battle_hud_lists)
  target_include_directories(bench_battle_hud_lists PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()

# The lists' pictures: the same routines with the real glyph sheet drawing the kit's sheet; the
# module's HUD entry walked by the reference rasteriser gives the golden (regenerated with
# QEL_UPDATE_GOLDEN set, its SHA-256 beside it), and handed to the GPU device draws the same.
set(battle_hud_lists_picture_sources sprite/sheet.cc sprite/draw.cc
  system/geometry_vector.cc system/geometry_transform.cc system/geometry_matrix.cc
  gte/arithmetic.cc gte/commands.cc gte/transfers.cc tests/battle/hud_lists/battle_hud_lists_picture_adapter.cc)
list(TRANSFORM battle_hud_lists_picture_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
qel_add_test_module(qel_test_module_battle_hud_lists_picture STUB_EXPORTS SOURCES
  ${battle_hud_lists_game_sources} ${battle_hud_lists_picture_sources} ${QEL_DISPATCH_SOURCES})
qel_add_module_test(game_battle_hud_lists_picture_tests
  MODULE qel_test_module_battle_hud_lists_picture
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/hud_lists/battle_hud_lists_picture_test.cc
  LIBS qel::devices qel::gpu_reference qel::testkit_golden qel::testkit_battle qel::core)
if(TARGET game_battle_hud_lists_picture_tests)
  target_include_directories(game_battle_hud_lists_picture_tests PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(game_battle_hud_lists_picture_tests PRIVATE
    QEL_BATTLE_HUD_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
endif()
