# The movie mode suite: the mode's entry and playback, its debug menu, the file-table viewer and
# the start-sector search, inside a translated test module with recording doubles of the movie
# player, the CD file system, the heap, the graphics calls, the pad, the console and the mode
# switch (movie_mode_world.cc).
set(movie_mode_sources
  ${CMAKE_CURRENT_SOURCE_DIR}/movie/mode.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/movie/menu.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/movie/cd_check.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/movie/disc_change.cc)

qel_add_test_module(qel_test_module_movie_mode SOURCES
  ${movie_mode_sources}
  ${CMAKE_CURRENT_SOURCE_DIR}/runtime/entry.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/runtime/interrupts.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/runtime/loop.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/runtime/arithmetic.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/console_printf.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/gpu_prim.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/movie/mode/movie_mode_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/movie/mode/movie_mode_entries.cc)

qel_add_module_test(game_movie_mode_tests MODULE qel_test_module_movie_mode SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/movie/mode/movie_mode_play_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/movie/mode/movie_mode_menu_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/movie/mode/movie_mode_screens_test.cc
  LIBS qel::testkit_movie)

qel_add_benchmark(bench_movie_mode
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/movie/mode/movie_mode_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_movie_mode)

# The mode on the real mode switch, CD library, heap, movie player, movie-decoder and graphics
# libraries, hosted on the real CD drive, movie-decoder and GPU devices with the test kit's discs
# of the set: requested movies end to end, the CD read test and the disc-change test.
qel_add_test_module(qel_test_module_movie_mode_disc SOURCES
  ${movie_mode_sources}
  ${movie_player_sources}
  ${movie_disc_system_sources}
  ${CMAKE_CURRENT_SOURCE_DIR}/mode/mode_switch.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/dialogue/text_resources.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/console_printf.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/movie/mode/movie_mode_disc_world.cc)

qel_add_module_test(game_movie_mode_disc_tests MODULE qel_test_module_movie_mode_disc SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/host/disc_host.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/movie/mode/movie_mode_disc.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/movie/mode/movie_mode_disc_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/movie/mode/movie_mode_disc_screens_test.cc
  LIBS qel::devices qel::testkit_disc qel::testkit_movie)

qel_add_benchmark(bench_movie_mode_playback
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/movie/mode/movie_mode_disc_bench.cc
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/host/disc_host.cc ${CMAKE_CURRENT_SOURCE_DIR}/tests/movie/mode/movie_mode_disc.cc
  LIBS qel_testkit qel_game_native qel_test_module_movie_mode_disc qel::devices qel::testkit_disc
    qel::testkit_movie GTest::gtest)
