# The save screens end to end: the game program (the menu suite's module) booted from the
# main menu's synthetic disc with card storage in a folder of the test's own, saving from the
# field's main menu and loading from the title load menu through the kernel's card calls and the
# card device, the card images read back with the project's card reader; stores made to fail or
# cut short through a storage the tests script, and saves changed value by value; cards crafted
# damaged with the card suite's builders.
if(TARGET qel_test_module_menu_program)
  qel_add_module_test(game_menu_save_tests MODULE qel_test_module_menu_program
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/save/menu_save_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/save/menu_save_refusal_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/save/menu_save_ports_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/save/menu_save_picture_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/save/menu_save_failure_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/save/menu_save_values_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/save/menu_save_damaged_test.cc
    LIBS qel::game_boot qel::testkit_disc qel::devices qel::testkit_menu qel::card
      qel::toolkit_testkit qel::testkit_field qel::testkit_slice qel_testkit_lzss
      qel_core_fixtures)
  target_compile_definitions(game_menu_save_tests PRIVATE
    MENU_SAVE_GOLDEN="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden"
    MENU_SAVE_TEST_OUTPUT="${CMAKE_CURRENT_BINARY_DIR}/menu-save-output")
  # Again under the sanitizers (see qel_add_sanitized_test), with the card's reader, device and
  # storage built so too; the module and the rest of the host as built.
  qel_add_sanitized_test(game_menu_save_sanitized_tests OF game_menu_save_tests MODULE
    OBJECTS qel_core_card_sanitized qel_core_devices_card_sanitized qel_game_storage_sanitized
      qel_storage_sanitized)
endif()
