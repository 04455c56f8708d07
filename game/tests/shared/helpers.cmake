# Host helpers many suites' programs list, each compiled once in a library of its own that those
# programs link instead (qel_add_test_helper, cmake/QelComponent.cmake). Read before the suites.
qel_add_test_helper(game_test_gte_reference
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/gte/gte/gte_reference.cc)
qel_add_test_helper(game_test_glyph_reference
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/host/glyph_reference.cc)
qel_add_test_helper(game_test_disc_host
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/host/disc_host.cc
  LIBS qel_testkit qel_game_native qel::devices qel::testkit_disc qel::disc)
qel_add_test_helper(game_test_sound_heard
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound/sound/sound_heard.cc
  LIBS qel_testkit qel_game_native qel::devices qel::testkit_sound)
