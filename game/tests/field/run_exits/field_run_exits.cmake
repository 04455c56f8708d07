# The field's exits in the running field: the field run's module and host on a scene of its own
# (a second kit map in the synthetic disc's field directory, the kernel menu standing in for the
# battle mode), where scripts change map in place with each kind and a random battle leaves the
# field and comes back to it through its snapshot.
if(TARGET qel_test_module_field_run)
  qel_add_module_test(game_field_run_exits_tests MODULE qel_test_module_field_run
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run_exits/field_run_exits_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run/field_run_host.cc
    LIBS ${field_run_host_libs})
  if(TARGET game_field_run_exits_tests)
    target_compile_definitions(game_field_run_exits_tests PRIVATE ${field_run_host_definitions})
  endif()
endif()
