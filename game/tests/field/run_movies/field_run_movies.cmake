# Movies in the running field: the field run's game program with the movie player's stand-in in
# place of the player (its open, start, step and close wrapped), booted on scenes of its own
# where the kit map's scripts play a windowed movie while the field runs and a full-screen movie
# with its sound bank, whose cues are heard in the captured audio, ended by the skip, after
# which the field's layer models are back.
if(TARGET qel_game_program AND TARGET qel_test_module_field_run)
  qel_add_game_module(qel_test_module_field_run_movies PARTS 16 SOURCES
    ${QEL_GAME_SOURCES} ${QEL_DISPATCH_SOURCES}
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run/field_run_doubles.cc
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run_movies/field_run_movie_player.cc
    LINK_OPTIONS --wrap=field_run_requests --wrap=gear_model_step_and_draw --wrap=movie_open
      --wrap=movie_start --wrap=movie_poll --wrap=movie_close --wrap=field_run_transition)
  qel_add_module_test(game_field_run_movies_tests MODULE qel_test_module_field_run_movies
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run_movies/field_run_movies_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/run/field_run_host.cc
    LIBS ${field_run_host_libs} qel::testkit_field_layers)
  if(TARGET game_field_run_movies_tests)
    target_compile_definitions(game_field_run_movies_tests PRIVATE ${field_run_host_definitions})
  endif()
endif()
