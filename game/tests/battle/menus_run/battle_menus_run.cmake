# The battle menus end to end: the art and item menus, the attack page and the combo page run
# with the real windows, quads and glyphs (the kit's menu art on the real glyph sheet), list
# page, direction arrows, command-name strip, text lookup and renderer (the slice kit's font),
# uploads, GPU queue on the real GPU device and game heap; doubles only for the battle frame (its
# HUD step into ordering tables the host presents) and the turn (the target choice and the turn
# code's driving of the pages), with the camera and highlights logged. Pictures at chosen frames
# against the reference rasteriser's walk of the same table, whose picture is the golden; the
# heap's blocks after the close as before the opening.
set(battle_menus_run_game_sources
  battle/hud/art_menu.cc battle/hud/item_menu.cc battle/hud/attack_page.cc
  battle/hud/combo_page.cc battle/hud/decimal.cc battle/hud/menu_hiding.cc
  battle/hud/windows.cc battle/hud/quads.cc battle/hud/draw.cc battle/hud/list_page.cc
  battle/hud/command_names.cc battle/hud/direction_arrows.cc battle/hud/messages.cc
  battle/resolve/result_events.cc battle/slot_masks.cc battle/frame_utilities.cc
  sprite/sheet.cc sprite/draw.cc system/geometry_vector.cc system/geometry_transform.cc
  system/geometry_matrix.cc gte/arithmetic.cc gte/commands.cc gte/transfers.cc
  system/gpu_prim.cc system/gpu_util.cc system/gpu_image.cc system/gpu_queue.cc system/events.cc
  system/heap.cc system/clib.cc runtime/loop.cc runtime/arithmetic.cc runtime/interrupts.cc
  runtime/not_yet_built.cc
  hooks/text_substitution.cc hooks/menu_text.cc dialogue/text_resources.cc dialogue/window.cc
  dialogue/text_reveal.cc dialogue/glyph_choice.cc
  tests/battle/menus/battle_menus_vram_world.cc tests/battle/menus_run/battle_menus_run_world.cc)
list(TRANSFORM battle_menus_run_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_battle_menus_run STUB_EXPORTS SOURCES
  ${battle_menus_run_game_sources} ${QEL_DISPATCH_SOURCES})
qel_add_module_test(game_battle_menus_run_tests MODULE qel_test_module_battle_menus_run
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/menus_run/battle_menus_run_test.cc
  LIBS qel_testkit qel::devices qel::gpu_reference qel::testkit_golden qel::testkit_battle
    qel::testkit_slice qel_testkit_text qel::core qel::menu qel::context)
if(TARGET game_battle_menus_run_tests)
  target_include_directories(game_battle_menus_run_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(game_battle_menus_run_tests PRIVATE
    QEL_BATTLE_MENUS_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
endif()

qel_add_benchmark(bench_battle_menus_run
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/menus_run/battle_menus_run_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_battle_menus_run qel::core qel::devices
    qel::testkit_battle qel::testkit_slice qel_testkit_text)
if(TARGET bench_battle_menus_run)
  target_include_directories(bench_battle_menus_run PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()
