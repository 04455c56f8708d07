# The item shop screen suite: the shop's frame, highlight, markers, notices, the details' hiding,
# amounts and lookups, the sell list over each source, and the yes/no question with its call
# adapter, in a translated test module built on the item shop widget suite's (the real GPU
# device, heap, sheet, the slice kit's font, widgets and disc doubles) with doubles of the pad reader
# (a script of action codes), the view's zoom, sounds, the notice label layer, the vertical blank
# and the names; and the benchmark of a frame with the sell list shown.
include(${CMAKE_CURRENT_LIST_DIR}/../widgets/item_shop_widgets_sources.cmake)
set(item_shop_screen_game_sources
  item_shop/frame.cc menu/frames.cc item_shop/notices.cc
  item_shop/prices.cc item_shop/sell_list.cc
  item_shop/question.cc item_shop/buy_list.cc runtime/adapters.cc
  battle/hud/quads.cc menu/screens/shop_common.cc
  tests/item_shop/screen/item_shop_screen_doubles.cc
  tests/item_shop/screen/item_shop_screen_entries.cc)
list(TRANSFORM item_shop_screen_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_item_shop_screen STUB_EXPORTS PARTS 2 SOURCES
  ${menu_widgets_game_sources} ${item_shop_widgets_game_sources} ${item_shop_screen_game_sources})

qel_add_module_test(game_item_shop_screen_tests MODULE qel_test_module_item_shop_screen SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/item_shop/screen/item_shop_screen_notices_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/item_shop/screen/item_shop_screen_prices_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/item_shop/screen/item_shop_screen_sell_test.cc
  LIBS qel::devices qel::testkit_slice qel::toolkit_testkit qel_testkit_lzss)
target_include_directories(game_item_shop_screen_tests PRIVATE ${QEL_SCHEMA_GENERATED}/include)
target_compile_definitions(game_item_shop_screen_tests PRIVATE
  ITEM_SHOP_SCREEN_GOLDEN="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden"
  ITEM_SHOP_SCREEN_TEST_OUTPUT="${CMAKE_CURRENT_BINARY_DIR}/item-shop-screen-output")

qel_add_benchmark(bench_item_shop_screen
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/item_shop/screen/item_shop_screen_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_item_shop_screen qel::devices qel::core)
if(TARGET bench_item_shop_screen)
  target_include_directories(bench_item_shop_screen PRIVATE ${QEL_SCHEMA_GENERATED}/include)
endif()
