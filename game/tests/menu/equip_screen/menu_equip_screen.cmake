# The equipment screen suite: the part labels, the candidate list, the description, the keep and
# close, the preview and exchange, and the screen's loop, in a translated test module built on
# the frame suite's module (the real GPU device, the frame loop and its doubles), the resources
# suite's data sets, party labels and field-info blocks with their CD doubles, and the equipment
# suite's derived values and stat panel; and the benchmark of a list cursor move and a rebuild.
include(${CMAKE_CURRENT_LIST_DIR}/../frame/menu_frame_sources.cmake)
set(menu_equip_screen_game_sources
  menu/resources.cc menu/data_sets.cc menu/field_blocks.cc menu/shut_down.cc
  menu/party_labels.cc tests/menu/resources/menu_resources_world.cc
  menu/derived_values.cc menu/gear_sums.cc menu/equip_panel.cc gear_shop/gear_values.cc
  battle/gauge_bar.cc dialogue/text_tables.cc
  menu/equip/slots.cc menu/equip/keep_and_close.cc menu/equip/part_labels.cc
  menu/equip/candidates.cc menu/equip/description.cc menu/equip/exchange.cc
  menu/equip/screen.cc tests/menu/equip_screen/menu_equip_screen_entries.cc)
list(TRANSFORM menu_equip_screen_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_menu_equip_screen STUB_EXPORTS PARTS 2 SOURCES
  ${menu_widgets_game_sources} ${menu_frame_game_sources} ${menu_equip_screen_game_sources})

qel_add_module_test(game_menu_equip_screen_tests MODULE qel_test_module_menu_equip_screen SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/equip_screen/menu_equip_screen_candidates_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/equip_screen/menu_equip_screen_exchange_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/equip_screen/menu_equip_screen_labels_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/equip_screen/menu_equip_screen_run_test.cc
  LIBS qel::devices qel::testkit_slice qel::testkit_menu)

qel_add_benchmark(bench_menu_equip_screen
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/equip_screen/menu_equip_screen_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_menu_equip_screen qel::devices qel::core)
