# The kit map end to end on the field run's harness with scripts of its own: video memory equal
# to the images the kit placed, and the track the map's own script selects heard at its pitches.
if(TARGET qel_test_module_field_run)
  qel_add_module_test(game_field_run_kit_tests MODULE qel_test_module_field_run
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run_kit/field_run_kit_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run/field_run_host.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound/sound/sound_heard.cc
    LIBS ${field_run_host_libs} qel::formats)
  if(TARGET game_field_run_kit_tests)
    target_compile_definitions(game_field_run_kit_tests PRIVATE ${field_run_host_definitions})
  endif()
endif()
