# The screen distortion end to end on the field run's harness, through the real GPU device: the
# kit map with scripts of its own that keep a screen band and start and move the distortion.
if(TARGET qel_test_module_field_run)
  qel_add_module_test(game_field_run_distortion_tests MODULE qel_test_module_field_run
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run_distortion/field_run_distortion_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run/field_run_host.cc
    LIBS ${field_run_host_libs})
  if(TARGET game_field_run_distortion_tests)
    target_compile_definitions(game_field_run_distortion_tests PRIVATE ${field_run_host_definitions})
  endif()
endif()
