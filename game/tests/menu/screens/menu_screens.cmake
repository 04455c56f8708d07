# The member change and name entry screens suite: the name entry's letter grid with its cursor
# and moves, the name edit with its commands and confirmation, and both screens' main routines
# (set-up, loops, close, on the test kit's menu data), in a translated test module built on the
# widget suite's module (the real GPU device, heap, sprite sheet and text routines) with doubles
# of the screens' programs' routines (frames driven by a script of action codes), the CD file
# calls, the sound driver's bank calls and the translation hooks; and the benchmark of building
# the 36 grid cells.
include(${CMAKE_CURRENT_LIST_DIR}/../widgets/menu_widgets_sources.cmake)
set(menu_screens_game_sources
  menu/resources.cc menu/screens/common.cc member_change/main.cc
  menu/screens/name_entry_main.cc menu/screens/name_entry_grid.cc menu/screens/name_entry_name.cc
  tests/menu/screens/menu_screens_world.cc tests/menu/screens/menu_screens_entries.cc tests/menu/screens/menu_screens_file_doubles.cc)
list(TRANSFORM menu_screens_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_menu_screens STUB_EXPORTS PARTS 2 SOURCES
  ${menu_widgets_game_sources} ${menu_screens_game_sources})

qel_add_module_test(game_menu_screens_tests MODULE qel_test_module_menu_screens SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/screens/menu_screens_grid_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/screens/menu_screens_name_entry_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/screens/menu_screens_member_change_test.cc
  LIBS qel::devices qel::testkit_slice qel::testkit_menu)

qel_add_benchmark(bench_menu_screens
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/screens/menu_screens_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_menu_screens qel::devices qel::core
    qel::testkit_menu)
