# The menu main suite: the main menu program's three screens and the top command loop with
# every command's clean-up, in a translated test module whose every other callee is a logging
# double.
set(menu_main_game_sources
  menu/main/main_menu.cc menu/main/top_command.cc system/clib.cc
  runtime/loop.cc runtime/code_identity.cc runtime/arithmetic.cc runtime/not_yet_built.cc
  tests/menu/main/menu_main_world.cc tests/menu/main/menu_main_entries.cc)
list(TRANSFORM menu_main_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_menu_main STUB_EXPORTS PARTS 2 SOURCES
  ${menu_main_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_menu_main_tests MODULE qel_test_module_menu_main SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/main/menu_main_command_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/main/menu_main_program_test.cc)

# The main menu end to end: the game program (the menu suite's module, whose menu main is the
# program's own) booted from a synthetic disc with the kit's menu set.
if(TARGET qel_test_module_menu_program)
  qel_add_module_test(game_menu_main_disc_tests MODULE qel_test_module_menu_program
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/main/menu_main_disc_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/main/menu_main_disc_visits_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/main/menu_main_disc_commands_test.cc
    LIBS qel::game_boot qel::testkit_disc qel::devices qel::testkit_menu qel::testkit_slice)
endif()
if(TARGET qel_test_module_menu_program)
  qel_add_benchmark(bench_menu_main
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/main/menu_main_disc_bench.cc
    LIBS qel_testkit qel_game_native qel_test_module_menu_program qel::game_boot qel::testkit_disc
      qel::devices qel::testkit_menu qel::testkit_slice GTest::gtest)
endif()
