# Layer models, the panorama, a texture scroll and an emitter light on the field run's harness:
# the kit map with set-up scripts of its own and two layer models' files on its disc.
if(TARGET qel_test_module_field_run)
  qel_add_module_test(game_field_run_layers_tests MODULE qel_test_module_field_run
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run_layers/field_run_layers_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run/field_run_host.cc
    LIBS ${field_run_host_libs} qel::testkit_field_layers)
  if(TARGET game_field_run_layers_tests)
    target_compile_definitions(game_field_run_layers_tests PRIVATE ${field_run_host_definitions})
  endif()
endif()
