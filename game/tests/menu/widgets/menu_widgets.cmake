# The menu widget suite: panels and quads, labels, the highlight, list cursors, markers and
# scroll bar, movers, quad tinting, the frame's drawing of panels, labels, markers and status
# panels, and the other screens' shared routines they call, in a translated test module with the
# sprite sheets and the real GPU device behind it (a synthetic sheet, and the slice kit's font
# for the double of the text renderer); and the benchmark of a widget frame's layout and drawing.
include(${CMAKE_CURRENT_LIST_DIR}/menu_widgets_sources.cmake)

qel_add_test_module(qel_test_module_menu_widgets STUB_EXPORTS PARTS 2 SOURCES
  ${menu_widgets_game_sources} ${CMAKE_CURRENT_SOURCE_DIR}/system/gpu_vsync.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/widgets/menu_widgets_export.cc)

qel_add_module_test(game_menu_widgets_tests MODULE qel_test_module_menu_widgets SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/widgets/menu_widgets_layout_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/widgets/menu_widgets_draw_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/widgets/menu_widgets_scene_test.cc
  LIBS qel::devices qel::testkit_slice)

qel_add_benchmark(bench_menu_widgets
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/widgets/menu_widgets_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_menu_widgets qel::devices qel::core)
