# The gear shop on the kit's disc: the game program (the menu suite's module, its stand-ins
# named) booted from a synthetic disc with the kit's menu set and the gear shop's model files,
# entering screen 5 from the debug selection; the real set-up, frame, model view and animator
# through the real runtime, GPU device and CD drive, the displayed pictures held against golden
# pictures.
if(TARGET qel_test_module_menu_program)
  qel_add_module_test(game_menu_gear_shop_disc_tests MODULE qel_test_module_menu_program
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/gear_shop_disc/menu_gear_shop_disc_test.cc
    LIBS qel::game_boot qel::testkit_disc qel::devices qel::testkit_menu qel::testkit_models
    qel::testkit_slice qel::toolkit_testkit)
  target_compile_definitions(game_menu_gear_shop_disc_tests PRIVATE
    QEL_STUB_LIST_FILE="${QEL_STUB_LIST}"
    GEAR_SHOP_DISC_GOLDEN="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden"
    GEAR_SHOP_DISC_TEST_OUTPUT="${CMAKE_CURRENT_BINARY_DIR}/gear-shop-disc-output")
  add_dependencies(game_menu_gear_shop_disc_tests game_stub_list)
endif()
