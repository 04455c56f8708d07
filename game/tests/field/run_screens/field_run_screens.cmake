# The menu and the screen transitions in the running field: the field run's module built again
# with the menu mode's main routine standing in (it links with --wrap=mode_run_menu too), on the
# field run's harness and kit map.
if(TARGET qel_test_module_field_run)
  qel_add_game_module(qel_test_module_field_run_screens PARTS 16
    SOURCES ${QEL_GAME_SOURCES} ${QEL_DISPATCH_SOURCES}
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run/field_run_doubles.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run_screens/field_run_screens_doubles.cc
    LINK_OPTIONS --wrap=field_run_requests --wrap=gear_model_step_and_draw --wrap=mode_run_menu)
  qel_add_module_test(game_field_run_screens_tests MODULE qel_test_module_field_run_screens
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run_screens/field_run_screens_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run/field_run_host.cc
    LIBS ${field_run_host_libs})
  if(TARGET game_field_run_screens_tests)
    target_compile_definitions(game_field_run_screens_tests PRIVATE ${field_run_host_definitions})
  endif()
endif()
