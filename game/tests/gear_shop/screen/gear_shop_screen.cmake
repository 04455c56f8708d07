# The gear shop screen suite: the data set and gear screen block, the frame (guard word, pad
# codes, flip, camera, matrices, debug values, lamps, indicator and flicker, the layers with the
# model under them), the labels, the notices and questions, the highlight, markers, portraits
# and the details' hiding, the buy and sell lists, in a translated test module built on the
# item shop widget suite's (the real GPU device, heap, sheet, the slice kit's font, widgets and the
# data archive as file 2) with doubles of the pad queue, the sound driver, the soft reset, the
# vertical blank, random bytes, the disc's directories and the gear model; and the benchmarks
# of a frame with the model, panel and strip, the rebuild and a buy list pass.
include(${CMAKE_CURRENT_LIST_DIR}/../../item_shop/widgets/item_shop_widgets_sources.cmake)
set(gear_shop_screen_game_sources
  gear_shop/data_set.cc gear_shop/frame.cc gear_shop/label_tables.cc gear_shop/notices.cc
  menu/frames.cc
  gear_shop/highlights.cc gear_shop/model_view.cc gear_shop/values_panel.cc
  gear_shop/rebuild.cc gear_shop/gear_values.cc gear_shop/buy_list.cc gear_shop/sell_list.cc
  menu/screens/shop_common.cc item_shop/prices.cc battle/hud/quads.cc menu/gear_sums.cc menu/screens/name_entry_input_and_view.cc menu/view_zoom.cc runtime/adapters.cc
  tests/gear_shop/screen/gear_shop_screen_doubles.cc
  tests/gear_shop/screen/gear_shop_screen_entries.cc)
list(TRANSFORM gear_shop_screen_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

# The suite's own disc doubles serve the model directory beside the archive.
set(gear_shop_screen_widget_sources ${item_shop_widgets_game_sources})
list(FILTER gear_shop_screen_widget_sources EXCLUDE REGEX "item_shop_widgets_disc_doubles\\.cc$")
qel_add_test_module(qel_test_module_gear_shop_screen STUB_EXPORTS PARTS 2 SOURCES
  ${menu_widgets_game_sources} ${gear_shop_screen_widget_sources}
  ${gear_shop_screen_game_sources})

qel_add_module_test(game_gear_shop_screen_tests MODULE qel_test_module_gear_shop_screen SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/gear_shop/screen/gear_shop_screen_blocks_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/gear_shop/screen/gear_shop_screen_frame_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/gear_shop/screen/gear_shop_screen_notices_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/gear_shop/screen/gear_shop_screen_widgets_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/gear_shop/screen/gear_shop_screen_scene_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/gear_shop/screen/gear_shop_screen_members_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/gear_shop/screen/gear_shop_screen_values_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/gear_shop/screen/gear_shop_screen_rebuild_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/gear_shop/screen/gear_shop_screen_summary_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/gear_shop/screen/gear_shop_screen_sell_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/gear_shop/screen/gear_shop_screen_buy_test.cc
  LIBS qel::devices qel::testkit_slice qel::toolkit_testkit qel_testkit_lzss)
target_include_directories(game_gear_shop_screen_tests PRIVATE ${QEL_SCHEMA_GENERATED}/include)

qel_add_benchmark(bench_gear_shop_screen
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/gear_shop/screen/gear_shop_screen_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_gear_shop_screen qel::devices qel::core)
if(TARGET bench_gear_shop_screen)
  target_include_directories(bench_gear_shop_screen PRIVATE ${QEL_SCHEMA_GENERATED}/include)
endif()
