# The menu arts suite: the arts screen's list, description, dimming and closing, its healing and
# repair with a random cross-check against a host model, and its loop driven by pad scripts for
# each kind, in the menu items suite's translated module (the real GPU device, the frame loop,
# the CD file calls served from the kit's menu set); and the benchmark of a list build.
include(${CMAKE_CURRENT_LIST_DIR}/../items/menu_items.cmake)

qel_add_module_test(game_menu_arts_tests MODULE qel_test_module_menu_items SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/arts/menu_arts_list_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/arts/menu_arts_use_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/arts/menu_arts_screen_test.cc
  LIBS qel::devices qel::testkit_slice qel::testkit_menu)

qel_add_benchmark(bench_menu_arts
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/arts/menu_arts_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_menu_items qel::devices qel::core
    qel::testkit_menu)
