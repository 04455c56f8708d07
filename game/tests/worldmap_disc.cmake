# The world-map terrain end to end: the terrain grid and read stream with the real CD library,
# hosted on the real CD drive device (as the CD suites are, game/tests/disc_host.h) with a kit
# world's synthetic disc, the callbacks reached through the dispatch on the kit's overlay; and
# the benchmark of its reads with fast disc access.
set(worldmap_disc_sources
  worldmap/stream.cc worldmap/stream_callbacks.cc worldmap/terrain_grid.cc worldmap/wrap.cc
  runtime/entry.cc runtime/interrupts.cc runtime/loop.cc runtime/arithmetic.cc
  runtime/code_identity.cc runtime/not_yet_built.cc
  system/heap.cc system/events.cc system/cd_library.cc system/cd_intake.cc system/cd_file.cc
  system/cd_read.cc system/cd_list.cc system/cd_host.cc system/cd_stubs.cc system/stream_ring.cc
  tests/mode_dispatch_restart.cc tests/worldmap_disc_world.cc tests/worldmap_disc_entries.cc)
list(TRANSFORM worldmap_disc_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_worldmap_disc PARTS 2 SOURCES
  ${worldmap_disc_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_worldmap_disc_tests MODULE qel_test_module_worldmap_disc SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/disc_host.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap_disc_test.cc
  LIBS qel::devices qel::testkit_disc qel::testkit_worldmap)

qel_add_benchmark(bench_worldmap_stream
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap_stream_bench.cc
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/disc_host.cc
  LIBS qel_testkit qel_game_native qel_test_module_worldmap_disc qel::devices qel::testkit_disc
    qel::testkit_worldmap)
