# A displayed field frame of a kit map of its own against its golden PNG.
if(TARGET qel_test_module_field_run)
  qel_add_module_test(game_field_run_picture_tests MODULE qel_test_module_field_run
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run_picture/field_run_picture_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run/field_run_host.cc
    LIBS ${field_run_host_libs} qel::testkit_models qel::testkit_slice qel::testkit_golden)
  if(TARGET game_field_run_picture_tests)
    target_compile_definitions(game_field_run_picture_tests PRIVATE ${field_run_host_definitions}
      QEL_FIELD_RUN_PICTURE_MAP="${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run_picture/field_run_picture_map.json"
      QEL_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  endif()
endif()
