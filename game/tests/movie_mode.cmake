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
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/movie_mode_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/movie_mode_entries.cc)

qel_add_module_test(game_movie_mode_tests MODULE qel_test_module_movie_mode SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/movie_mode_play_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/movie_mode_menu_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/movie_mode_screens_test.cc)

qel_add_benchmark(bench_movie_mode
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/movie_mode_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_movie_mode)
