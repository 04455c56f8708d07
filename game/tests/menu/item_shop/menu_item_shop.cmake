# The item shop suite: the shop's main routine (set-up with its stock list, the command window,
# the top loop, the close), the sell path, the buy list with its cart and details, and the gear
# shop (its set-up, top loop, choice windows, commands, refuel and repair, leaving), on the test
# kit's menu data in a translated test module built on the widget suite's module (the real GPU
# device, heap, sprite sheet and text routines) with doubles of both shop programs' routines
# (frames driven by a script of action codes), the animator's init and shut-down, the CD file
# calls, the sound driver's bank calls and the translation hooks; the real game program entering
# either shop from a synthetic disc; and the benchmarks of a buy-list pass and the gear shop's
# set-up.
include(${CMAKE_CURRENT_LIST_DIR}/../widgets/menu_widgets_sources.cmake)
set(menu_item_shop_game_sources
  menu/resources.cc menu/screens/common.cc item_shop/main.cc
  item_shop/sell.cc item_shop/buy_list.cc
  item_shop/details.cc item_shop/close.cc menu/screens/shop_common.cc
  gear_shop/main.cc gear_shop/set_up.cc
  gear_shop/commands.cc item_shop/blocks.cc item_shop/portraits.cc battle/hud/quads.cc
  dialogue/text_tables.cc runtime/not_yet_built.cc
  tests/menu/item_shop/menu_item_shop_world.cc tests/menu/item_shop/menu_gear_shop_world.cc tests/menu/item_shop/menu_item_shop_entries.cc
  tests/menu/screens/menu_screens_file_doubles.cc)
list(TRANSFORM menu_item_shop_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_menu_item_shop STUB_EXPORTS PARTS 2 SOURCES
  ${menu_widgets_game_sources} ${menu_item_shop_game_sources})

qel_add_module_test(game_menu_item_shop_tests MODULE qel_test_module_menu_item_shop SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/item_shop/menu_item_shop_main_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/item_shop/menu_item_shop_sell_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/item_shop/menu_item_shop_buy_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/item_shop/menu_item_shop_details_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/item_shop/menu_item_shop_scene_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/item_shop/menu_gear_shop_main_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/item_shop/menu_gear_shop_commands_test.cc
  LIBS qel::devices qel::testkit_slice qel::testkit_menu qel::toolkit_testkit)
target_compile_definitions(game_menu_item_shop_tests PRIVATE
  MENU_ITEM_SHOP_GOLDEN="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden"
  MENU_ITEM_SHOP_TEST_OUTPUT="${CMAKE_CURRENT_BINARY_DIR}/menu-item-shop-output")

qel_add_benchmark(bench_menu_item_shop
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/item_shop/menu_item_shop_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_menu_item_shop qel::devices qel::core
    qel::testkit_menu)

# The shop end to end: the game program (the menu suite's module, whose item shop main is the
# program's own) booted from a synthetic disc with the kit's menu set, its stand-ins named.
if(TARGET qel_test_module_menu_program)
  qel_add_module_test(game_menu_item_shop_disc_tests MODULE qel_test_module_menu_program
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/item_shop/menu_item_shop_disc_test.cc
    LIBS qel::game_boot qel::testkit_disc qel::devices qel::testkit_menu qel::testkit_slice)
  target_compile_definitions(game_menu_item_shop_disc_tests PRIVATE
    QEL_STUB_LIST_FILE="${QEL_STUB_LIST}")
  add_dependencies(game_menu_item_shop_disc_tests game_stub_list)
endif()
