# The field party in the running field: the field run's module and host on a scene of its own
# (the party's sprite files and the character sprite table in the synthetic disc's field data),
# where a script joins two members whose sprites are read from the disc and who then follow the
# player's walk along the leader's trail, and where a script gathers the party at three points
# and then behind the leader.
if(TARGET qel_test_module_field_run)
  qel_add_module_test(game_field_run_party_tests MODULE qel_test_module_field_run
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run_party/field_run_party_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run_party/field_run_gather_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run/field_run_host.cc
    LIBS ${field_run_host_libs})
  if(TARGET game_field_run_party_tests)
    target_compile_definitions(game_field_run_party_tests PRIVATE ${field_run_host_definitions})
  endif()
endif()
