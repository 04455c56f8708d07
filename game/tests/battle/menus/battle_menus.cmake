# The battle menus' suite: the art menu (its list texture, scrolls, figure, EP, confirm, target
# choice and backing out), the item menu (two text planes, whole-row scrolls, selection, icons,
# the chosen row and column), the attack page (first target, frames, confirm and its event, the
# ammunition window's rounds, hiding and release, the AP glyphs, the opening) and the combo page
# (cells, costs, the fixed cell, the meter, glyph positions, hiding), in one translated test
# module with the real slot masks, number places, page hiding and event writer and doubles for
# the windows, uploads, texts, quads and glyphs, the frame with its key script and the target
# choice.
set(battle_menus_game_sources
  battle/hud/art_menu.cc battle/hud/item_menu.cc battle/hud/attack_page.cc
  battle/hud/combo_page.cc battle/hud/decimal.cc battle/hud/menu_hiding.cc
  battle/resolve/result_events.cc battle/slot_masks.cc system/gpu_prim.cc
  runtime/loop.cc runtime/arithmetic.cc runtime/not_yet_built.cc system/clib.cc
  tests/battle/menus/battle_menus_world.cc tests/battle/menus/battle_menus_entries.cc)
list(TRANSFORM battle_menus_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_battle_menus STUB_EXPORTS SOURCES
  ${battle_menus_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_menus_tests MODULE qel_test_module_battle_menus
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/menus/battle_menus_test.cc
  LIBS qel_testkit qel::core qel::menu qel::context qel::testkit_game_memory)
if(TARGET game_battle_menus_tests)
  target_include_directories(game_battle_menus_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()

qel_add_benchmark(bench_battle_menus
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/menus/battle_menus_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_battle_menus qel::core)
if(TARGET bench_battle_menus)
  target_include_directories(bench_battle_menus PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()

# The menus' video memory: the same module with the real command-name strip, uploads, text
# renderer (the slice kit's font) and graphics queue on the real GPU device, its texts from a
# pool the host fills; after each menu's or page's opening, video memory against the host's
# model of the uploads.
set(battle_menus_vram_game_sources
  battle/hud/command_names.cc hooks/text_substitution.cc hooks/menu_text.cc
  dialogue/text_resources.cc dialogue/window.cc dialogue/text_reveal.cc dialogue/glyph_choice.cc
  system/gpu_queue.cc system/gpu_image.cc system/events.cc runtime/interrupts.cc
  tests/battle/menus/battle_menus_vram_world.cc)
list(TRANSFORM battle_menus_vram_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
qel_add_test_module(qel_test_module_battle_menus_vram STUB_EXPORTS SOURCES
  ${battle_menus_game_sources} ${battle_menus_vram_game_sources} ${QEL_DISPATCH_SOURCES})
qel_add_module_test(game_battle_menus_vram_tests MODULE qel_test_module_battle_menus_vram
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/menus/battle_menus_vram_test.cc
  LIBS qel_testkit qel::devices qel::testkit_slice qel::core)
if(TARGET game_battle_menus_vram_tests)
  target_include_directories(game_battle_menus_vram_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()
