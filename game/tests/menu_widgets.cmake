# The menu widget suite: panels and quads, labels, the highlight, list cursors, markers and
# scroll bar, movers, quad tinting, the frame's drawing of panels, labels, markers and status
# panels, and the other screens' shared routines they call, in a translated test module with the
# sprite sheets and the real GPU device behind it (a synthetic sheet and a synthetic font's
# double of the text renderer); and the benchmark of a widget frame's layout and drawing.
set(menu_widgets_game_sources
  menu/panels_and_quads.cc menu/labels.cc menu/pointers.cc menu/movers.cc menu/quad_tinting.cc
  menu/panel_drawing.cc menu/label_marker_drawing.cc
  member_change/blocks.cc member_change/panels.cc member_change/labels_and_fade.cc
  item_shop/drawing.cc item_shop/panels.cc item_shop/list_cursors.cc gear_shop/labels.cc
  sprite/sheet.cc sprite/draw.cc models/images.cc dialogue/text_resources.cc
  runtime/interrupts.cc runtime/loop.cc runtime/arithmetic.cc
  system/heap.cc system/events.cc system/clib.cc
  system/gpu_queue.cc system/gpu_image.cc system/gpu_env.cc system/gpu_prim.cc
  system/gpu_vsync.cc system/gpu_util.cc
  system/geometry_vector.cc system/geometry_transform.cc system/geometry_matrix.cc
  gte/arithmetic.cc gte/commands.cc gte/transfers.cc
  tests/menu_widgets_world.cc tests/gpu_queue_workers.cc tests/mode_dispatch_restart.cc
  tests/menu_widgets_entries.cc tests/menu_widgets_export.cc)
list(TRANSFORM menu_widgets_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_menu_widgets STUB_EXPORTS PARTS 2 SOURCES
  ${menu_widgets_game_sources})

qel_add_module_test(game_menu_widgets_tests MODULE qel_test_module_menu_widgets SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu_widgets_layout_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu_widgets_draw_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu_widgets_scene_test.cc
  LIBS qel::devices)
target_include_directories(game_menu_widgets_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

qel_add_benchmark(bench_menu_widgets
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu_widgets_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_menu_widgets qel::devices qel::core)
