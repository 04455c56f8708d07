# The popups suite: the damage popups with their kinds, phases and one popup a sprite, the total
# popup with its refresh, background and hiding, and the number popups' trail with its six turned
# copies against the host coprocessor model, in one translated
# test module with the real task lists, heap, geometry library, coprocessor, number format, sheet
# parts, random numbers and primitive setters; the glyph quads checked against the host
# coprocessor model, and the frame's pictures over the kit's effect sprites against goldens; and
# the benchmark of one frame.
set(battle_popups_dir ${CMAKE_CURRENT_SOURCE_DIR})
file(GLOB battle_popups_game_sources CONFIGURE_DEPENDS ${battle_popups_dir}/gte/*.cc
  ${battle_popups_dir}/system/geometry*.cc)
list(APPEND battle_popups_game_sources
  ${battle_popups_dir}/battle/hud/damage_popups.cc ${battle_popups_dir}/battle/hud/total_popup.cc
  ${battle_popups_dir}/battle/hud/decimal.cc ${battle_popups_dir}/sprite/sheet.cc
  ${battle_popups_dir}/sprite/colour.cc ${battle_popups_dir}/battle/objects/effect_sprites.cc
  ${battle_popups_dir}/runtime/loop.cc ${battle_popups_dir}/runtime/arithmetic.cc
  ${battle_popups_dir}/runtime/code_identity.cc ${battle_popups_dir}/runtime/interrupts.cc
  ${battle_popups_dir}/system/heap.cc ${battle_popups_dir}/system/console_printf.cc
  ${battle_popups_dir}/system/clib.cc ${battle_popups_dir}/system/gpu_prim.cc
  ${battle_popups_dir}/system/gpu_util.cc ${battle_popups_dir}/system/events.cc
  ${battle_popups_dir}/system/gpu_image.cc ${battle_popups_dir}/system/gpu_queue.cc
  ${battle_popups_dir}/tests/shared/module/mode_dispatch_restart.cc ${battle_popups_dir}/system/task.cc
  ${battle_popups_dir}/tests/battle/popups/battle_popups_world.cc
  ${battle_popups_dir}/tests/battle/popups/battle_popups_entries.cc)

qel_add_test_module(qel_test_module_battle_popups STUB_EXPORTS SOURCES
  ${battle_popups_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_popups_tests MODULE qel_test_module_battle_popups SOURCES
  ${battle_popups_dir}/tests/battle/popups/battle_popups_test.cc ${battle_popups_dir}/tests/gte/gte/gte_reference.cc
  LIBS qel::testkit_battle qel_dispatch_map_reader qel::devices qel::gpu_reference
    qel::testkit_golden)
target_include_directories(game_battle_popups_tests PRIVATE ${battle_popups_dir})
target_compile_definitions(game_battle_popups_tests PRIVATE
  QEL_DISPATCH_MAP_FILE="${QEL_DISPATCH_MAP}" QEL_DISPATCH_STUB_NAMES="${QEL_DISPATCH_STUB_NAMES}"
  QEL_DISPATCH_DIGEST_GROUPS="${QEL_DISPATCH_DIGEST_GROUPS}"
  QEL_BATTLE_POPUPS_GOLDEN_DIR="${battle_popups_dir}/tests/golden")

qel_add_benchmark(bench_battle_popups SOURCES ${battle_popups_dir}/tests/battle/popups/battle_popups_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_battle_popups qel::testkit_battle
    qel_dispatch_map_reader)
if(TARGET bench_battle_popups)
  target_include_directories(bench_battle_popups PRIVATE ${battle_popups_dir})
  target_compile_definitions(bench_battle_popups PRIVATE
    QEL_DISPATCH_MAP_FILE="${QEL_DISPATCH_MAP}" QEL_DISPATCH_STUB_NAMES="${QEL_DISPATCH_STUB_NAMES}"
    QEL_DISPATCH_DIGEST_GROUPS="${QEL_DISPATCH_DIGEST_GROUPS}")
endif()
