# The movie suite: the movie player (life cycle, frame pump, slice output, bitstream decoder)
# inside a translated test module, with recording doubles of the CD, movie-decoder and graphics
# libraries, the heap and the CD volume; the player's tables from the test kit's image.
set(movie_player_sources
  ${CMAKE_CURRENT_SOURCE_DIR}/movie/player.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/movie/pump.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/movie/slices.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/movie/bitstream.cc)

qel_add_test_module(qel_test_module_movie SOURCES
  ${movie_player_sources}
  ${CMAKE_CURRENT_SOURCE_DIR}/runtime/entry.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/runtime/interrupts.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/runtime/loop.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/runtime/arithmetic.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/movie/movie/movie_dispatch.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/mode_dispatch_restart.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/movie/movie/movie_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/movie/movie/movie_entries.cc)

qel_add_module_test(game_movie_tests MODULE qel_test_module_movie SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/movie/movie/movie_player_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/movie/movie/movie_pump_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/movie/movie/movie_slices_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/movie/movie/movie_bitstream_test.cc
  LIBS qel::testkit_movie)

# The player on the real CD library, heap, movie-decoder and graphics libraries, hosted on the
# real CD drive, movie-decoder and GPU devices with a synthetic disc: movies end to end.
# The player's libraries on the real devices: the movie decoder and graphics libraries, the CD
# suite's dispatch, the GPU queue's workers and the system entries the CD suite's runner boots
# with; the movie mode's end-to-end module takes them too.
set(movie_disc_system_sources
  ${cd_game_sources}
  ${CMAKE_CURRENT_SOURCE_DIR}/system/movie_decoder.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/gpu_queue.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/gpu_image.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/gpu_env.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/gpu_prim.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/cd/cd_dispatch.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/gpu_queue_workers.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/movie/movie/movie_system_entries.cc)

qel_add_test_module(qel_test_module_movie_disc SOURCES
  ${movie_player_sources}
  ${movie_disc_system_sources}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/mode_dispatch_restart.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/movie/movie/movie_disc_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/read_error_screen_unreached.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/movie/movie/movie_entries.cc)

qel_add_module_test(game_movie_disc_tests MODULE qel_test_module_movie_disc SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/host/disc_host.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/movie/movie/movie_disc.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/movie/movie/movie_disc_test.cc
  LIBS qel::devices qel::session qel::testkit_disc qel::testkit_movie qel::media)

qel_add_benchmark(bench_movie
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/movie/movie/movie_bench.cc ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/host/disc_host.cc
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/movie/movie/movie_disc.cc
  LIBS qel_testkit qel_game_native qel_test_module_movie_disc qel::devices qel::session
    qel::testkit_disc qel::testkit_movie GTest::gtest)
