# The field movies suite: the movie flow with its steps, the staff roll and the area picture, in
# a translated test module whose every other callee is a logging double (the movie player's
# step among them, reporting its frames through the field's frame routine).
set(field_movies_game_sources
  field/movie.cc field/movie_steps.cc field/staff_roll.cc field/area_picture.cc
  system/gpu_prim.cc system/clib.cc
  runtime/loop.cc runtime/code_identity.cc runtime/arithmetic.cc runtime/not_yet_built.cc)
list(TRANSFORM field_movies_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_field_movies STUB_EXPORTS PARTS 4 SOURCES
  ${field_movies_game_sources} ${QEL_DISPATCH_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/movies/field_movies_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/movies/field_movies_entries.cc)

qel_add_module_test(game_field_movies_tests MODULE qel_test_module_field_movies SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/movies/field_movies_picture_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/movies/field_movies_steps_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/movies/field_movies_flow_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/movies/field_movies_roll_test.cc
  LIBS qel::testkit_field)
