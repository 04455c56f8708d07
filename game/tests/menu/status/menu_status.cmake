# The menu status suite: the detail page and its tabs, the deathblow list's progress with a
# random cross-check against a host model, the sound mode command, and the status and gear
# commands on the kit's data with the page's pixels, in a translated test module built on the
# equipment screen suite's sources (the real GPU device, the frame loop and its doubles, the data
# sets, the derived values, the stat panel and the equipment labels) with the arts screen; and
# the benchmark of the page build of each kind.
include(${CMAKE_CURRENT_LIST_DIR}/../frame/menu_frame_sources.cmake)
set(menu_status_game_sources
  menu/resources.cc menu/data_sets.cc menu/field_blocks.cc menu/shut_down.cc
  menu/party_labels.cc tests/menu/resources/menu_resources_world.cc
  menu/derived_values.cc menu/gear_sums.cc menu/equip_panel.cc gear_shop/gear_values.cc
  battle/gauge_bar.cc dialogue/text_tables.cc
  menu/equip/slots.cc menu/equip/keep_and_close.cc menu/equip/part_labels.cc
  menu/equip/candidates.cc menu/equip/description.cc menu/equip/exchange.cc
  menu/equip/screen.cc
  menu/detail/page.cc menu/detail/tabs.cc
  menu/commands/deathblow_list.cc menu/commands/sound_mode.cc
  menu/commands/status_command.cc menu/commands/gear_command.cc
  menu/arts/arts_screen.cc menu/arts/arts_list.cc menu/arts/arts_description.cc
  menu/items/target_panels.cc
  tests/menu/status/menu_status_world.cc tests/menu/status/menu_status_entries.cc)
list(TRANSFORM menu_status_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_menu_status STUB_EXPORTS PARTS 2 SOURCES
  ${menu_widgets_game_sources} ${menu_frame_game_sources} ${menu_status_game_sources})

qel_add_module_test(game_menu_status_tests MODULE qel_test_module_menu_status SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/status/menu_status_page_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/status/menu_status_deathblow_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/status/menu_status_sound_mode_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/status/menu_status_commands_test.cc
  LIBS qel::devices qel::testkit_slice qel::testkit_menu)

qel_add_benchmark(bench_menu_status
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/status/menu_status_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_menu_status qel::devices qel::core)
