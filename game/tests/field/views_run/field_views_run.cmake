# The field views in the running field: the field run's module booted on a kit map of sprite
# actors, one far to the side, and scenery pieces, run with and without the host's widened view,
# records and actor view.
if(TARGET qel_test_module_field_run)
  qel_add_module_test(game_field_views_run_tests MODULE qel_test_module_field_run
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/views_run/field_views_run_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/shared/host/field_run_models.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run/field_run_host.cc
    LIBS qel::game_boot qel::testkit_disc qel::testkit_sound qel::testkit_field qel::testkit_models
      qel::devices)
  if(TARGET game_field_views_run_tests)
    target_compile_definitions(game_field_views_run_tests PRIVATE
      QEL_DISPATCH_DIGEST_GROUPS_FILE="${QEL_DISPATCH_DIGEST_GROUPS}"
      QEL_FIELD_RUN_MAP="${CMAKE_CURRENT_SOURCE_DIR}/tests/field/views_run/field_views_run_map.json")
  endif()
endif()
