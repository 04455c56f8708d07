# The battle HUD suite: the window slots (growth, placement for the buffer being built, the
# primitives' fixed attributes, close and reopen, two hundred frames of them), the quad
# initialisers and placements, the glyph builders, the list page's bracket, the HUD's draw pass
# with window 0's report and the message lines, the list page with its links by kind, cursor and
# the menu targets' reading of it, the command-name strip, the direction arrows, the menu hiding
# and acting slot, the slot rings with their draw and the pulse, in one translated test module with the real
# primitive setters and doubles for the battle heap, the frame wait with its key script, the
# glyph sheet, the text lookup and renderer and the GPU queue, the records set up by the battle
# kit; and the benchmark of the HUD's frame, one window placement, a list page's frame and the
# command-name upload.
set(battle_hud_game_sources
  battle/hud/windows.cc battle/hud/quads.cc battle/hud/draw.cc battle/hud/messages.cc
  battle/hud/list_page.cc battle/hud/command_names.cc battle/hud/menu_hiding.cc
  battle/hud/direction_arrows.cc battle/hud/slot_rings.cc system/gpu_util.cc
  system/geometry_vector.cc system/geometry_transform.cc system/geometry_matrix.cc
  gte/arithmetic.cc gte/commands.cc gte/transfers.cc
  battle/frame_utilities.cc system/gpu_prim.cc system/gpu_image.cc system/clib.cc
  runtime/loop.cc runtime/arithmetic.cc runtime/not_yet_built.cc
  tests/battle/hud/battle_hud_world.cc tests/battle/hud/battle_hud_pages_doubles.cc tests/battle/hud/battle_hud_rings_doubles.cc
  tests/battle/hud/battle_hud_entries.cc)
set(battle_hud_sheet_doubles ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/hud/battle_hud_sheet_doubles.cc)
list(TRANSFORM battle_hud_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_battle_hud STUB_EXPORTS SOURCES
  ${battle_hud_game_sources} ${battle_hud_sheet_doubles}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/hud/battle_hud_tmd_doubles.cc ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_hud_tests MODULE qel_test_module_battle_hud
  SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/hud/battle_hud_windows_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/hud/battle_hud_quads_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/hud/battle_hud_draw_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/hud/battle_hud_messages_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/hud/battle_hud_pages_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/hud/battle_hud_rings_test.cc
  LIBS qel_testkit qel::core qel::testkit_battle qel::menu qel::context)
if(TARGET game_battle_hud_tests)
  target_include_directories(game_battle_hud_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()

qel_add_benchmark(bench_battle_hud
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/hud/battle_hud_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_battle_hud qel::core)
if(TARGET bench_battle_hud)
  target_include_directories(bench_battle_hud PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()

# The HUD's picture: the same routines and doubles with the real glyph sheet drawing the kit's
# sheet and the real object drawer drawing the slot rings' model from the kit; the frame handed to the GPU device against the reference rasteriser's drawing of the
# host model, whose picture is the golden (regenerated with QEL_UPDATE_GOLDEN set, its SHA-256
# beside it).
set(battle_hud_picture_game_sources sprite/sheet.cc sprite/draw.cc battle/objects/tmd.cc
  system/geometry_light.cc)
list(TRANSFORM battle_hud_picture_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
qel_add_test_module(qel_test_module_battle_hud_picture STUB_EXPORTS SOURCES
  ${battle_hud_game_sources} ${battle_hud_picture_game_sources} ${QEL_DISPATCH_SOURCES})
qel_add_module_test(game_battle_hud_picture_tests MODULE qel_test_module_battle_hud_picture
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/hud/battle_hud_picture_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/hud/battle_hud_rings_picture_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/gte/gte/gte_reference.cc
  LIBS qel::devices qel::gpu_reference qel::testkit_golden qel::testkit_battle qel::core)
if(TARGET game_battle_hud_picture_tests)
  target_include_directories(game_battle_hud_picture_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(game_battle_hud_picture_tests PRIVATE
    QEL_BATTLE_HUD_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
endif()
