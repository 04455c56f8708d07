# The menu equipment suite: the derived character and gear values, the gear part sums, the gear
# weapon values and speed penalty, the stat panel with its gauge bars, in a translated test
# module built on the frame suite's entries and fixture (the real GPU device, a synthetic sprite
# sheet), with data tables the tests write and a host model of the formulas to check against;
# and the benchmark of one member's derived values and one stat panel build.
include(${CMAKE_CURRENT_LIST_DIR}/../frame/menu_frame_sources.cmake)
set(menu_equipment_game_sources
  menu/derived_values.cc menu/gear_sums.cc menu/equip_panel.cc gear_shop/gear_values.cc
  battle/gauge_bar.cc tests/menu/equipment/menu_equipment_entries.cc)
list(TRANSFORM menu_equipment_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_menu_equipment STUB_EXPORTS PARTS 2 SOURCES
  ${menu_widgets_game_sources} ${menu_frame_game_sources} ${menu_equipment_game_sources})

qel_add_module_test(game_menu_equipment_tests MODULE qel_test_module_menu_equipment SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/equipment/menu_equipment_values_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/equipment/menu_equipment_gear_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/equipment/menu_equipment_model_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/equipment/menu_equipment_panel_test.cc
  LIBS qel::devices qel::testkit_slice)

qel_add_benchmark(bench_menu_equipment
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/equipment/menu_equipment_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_menu_equipment qel::devices qel::core)
