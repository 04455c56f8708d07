# The item shop widget suite: the shops' blocks, data set and bit test, tints, window panels,
# list cursors and scroll bar, labels and portraits, on the menu widget suite's module (the real
# GPU device, heap, sprite sheet and the slice kit's font) with doubles of the disc calls (the test's
# data archive as file 2) and of the shop's frame; and the benchmark of the buy list's widgets
# laid out and drawn.
include(${CMAKE_CURRENT_LIST_DIR}/item_shop_widgets_sources.cmake)

qel_add_test_module(qel_test_module_item_shop_widgets STUB_EXPORTS PARTS 2 SOURCES
  ${menu_widgets_game_sources} ${CMAKE_CURRENT_SOURCE_DIR}/system/gpu_vsync.cc
  ${item_shop_widgets_game_sources}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/item_shop/widgets/item_shop_widgets_frame_double.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/item_shop/widgets/item_shop_widgets_export.cc)

qel_add_module_test(game_item_shop_widgets_tests MODULE qel_test_module_item_shop_widgets SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/item_shop/widgets/item_shop_widgets_blocks_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/item_shop/widgets/item_shop_widgets_panels_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/item_shop/widgets/item_shop_widgets_cursors_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/item_shop/widgets/item_shop_widgets_labels_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/item_shop/widgets/item_shop_widgets_scene_test.cc
  LIBS qel::devices qel::testkit_slice qel::toolkit_testkit qel_testkit_lzss)
# The host reads the item shop program's table addresses from the globals table's constants.
target_include_directories(game_item_shop_widgets_tests PRIVATE ${QEL_SCHEMA_GENERATED}/include)
target_compile_definitions(game_item_shop_widgets_tests PRIVATE
  ITEM_SHOP_WIDGETS_GOLDEN="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden"
  ITEM_SHOP_WIDGETS_TEST_OUTPUT="${CMAKE_CURRENT_BINARY_DIR}/item-shop-widgets-output")

qel_add_benchmark(bench_item_shop_widgets
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/item_shop/widgets/item_shop_widgets_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_item_shop_widgets qel::devices qel::core)
