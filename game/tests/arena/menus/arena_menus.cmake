# The arena menus suite: the glyph text, the menu pages with their captions and the select
# screen's routing, the pause screen's frozen and blurred frame, the settings' handlers and value
# columns, the HUD and the move information, in one translated test module over the landed heap
# and GPU library, the handlers and draw routines reached through the dispatcher on the kit's
# pages; the sounds, mode states, select screen and caption renderer logged by doubles; the
# pictures through the real GPU device against the reference and goldens; and the benchmark of a
# menu frame and of a blur pass.
set(arena_menus_dir ${CMAKE_CURRENT_SOURCE_DIR})
set(arena_menus_game_sources
  ${arena_menus_dir}/arena/text.cc ${arena_menus_dir}/arena/menus.cc
  ${arena_menus_dir}/arena/pause.cc ${arena_menus_dir}/arena/settings_menu.cc
  ${arena_menus_dir}/arena/hud.cc ${arena_menus_dir}/arena/move_info.cc
  ${arena_menus_dir}/arena/fixed_tables.cc
  ${arena_menus_dir}/runtime/loop.cc ${arena_menus_dir}/runtime/arithmetic.cc
  ${arena_menus_dir}/runtime/code_identity.cc
  ${arena_menus_dir}/system/heap.cc ${arena_menus_dir}/system/console_printf.cc
  ${arena_menus_dir}/system/clib.cc ${arena_menus_dir}/system/gpu_prim.cc
  ${arena_menus_dir}/system/gpu_queue.cc ${arena_menus_dir}/system/gpu_image.cc
  ${arena_menus_dir}/system/gpu_util.cc
  ${arena_menus_dir}/system/events.cc ${arena_menus_dir}/runtime/interrupts.cc
  ${arena_menus_dir}/hooks/saved_ranges.cc ${arena_menus_dir}/hooks/wide_view.cc
  ${arena_menus_dir}/hooks/transform_records.cc
  ${arena_menus_dir}/tests/shared/module/mode_dispatch_restart.cc
  ${arena_menus_dir}/tests/arena/fighters/arena_fighters_world.cc
  ${arena_menus_dir}/tests/arena/menus/arena_menus_doubles.cc
  ${arena_menus_dir}/tests/arena/menus/arena_menus_entries.cc)

qel_add_test_module(qel_test_module_arena_menus STUB_EXPORTS PARTS 2 SOURCES
  ${arena_menus_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_arena_menus_tests MODULE qel_test_module_arena_menus SOURCES
  ${arena_menus_dir}/tests/arena/menus/arena_text_test.cc
  ${arena_menus_dir}/tests/arena/menus/arena_menus_test.cc
  ${arena_menus_dir}/tests/arena/menus/arena_pause_test.cc
  ${arena_menus_dir}/tests/arena/menus/arena_settings_menu_test.cc
  ${arena_menus_dir}/tests/arena/menus/arena_hud_test.cc
  ${arena_menus_dir}/tests/arena/menus/arena_menus_picture_test.cc
  LIBS qel::testkit_arena qel_dispatch_map_reader qel::devices qel::testkit_battle qel::gpu
  qel::gpu_reference qel::testkit_golden)
target_include_directories(game_arena_menus_tests PRIVATE ${arena_menus_dir})
target_compile_definitions(game_arena_menus_tests PRIVATE
  QEL_DISPATCH_MAP_FILE="${QEL_DISPATCH_MAP}" QEL_DISPATCH_STUB_NAMES="${QEL_DISPATCH_STUB_NAMES}"
  QEL_DISPATCH_DIGEST_GROUPS="${QEL_DISPATCH_DIGEST_GROUPS}"
  QEL_ARENA_MENUS_GOLDEN_DIR="${arena_menus_dir}/tests/golden")

qel_add_benchmark(bench_game_arena_menus
  SOURCES ${arena_menus_dir}/tests/arena/menus/arena_menus_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_arena_menus qel::testkit_arena
  qel_dispatch_map_reader qel::devices GTest::gtest)
if(TARGET bench_game_arena_menus)
  target_include_directories(bench_game_arena_menus PRIVATE ${arena_menus_dir})
  target_compile_definitions(bench_game_arena_menus PRIVATE
    QEL_DISPATCH_MAP_FILE="${QEL_DISPATCH_MAP}" QEL_DISPATCH_STUB_NAMES="${QEL_DISPATCH_STUB_NAMES}"
    QEL_DISPATCH_DIGEST_GROUPS="${QEL_DISPATCH_DIGEST_GROUPS}")
endif()
