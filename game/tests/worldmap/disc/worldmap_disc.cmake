# The world-map terrain end to end: the terrain grid and read stream with the real CD library,
# hosted on the real CD drive device (as the CD suites are, game/tests/shared/host/disc_host.h) with a kit
# world's synthetic disc, the callbacks reached through the dispatch on the kit's overlay; the
# area's files read from that disc and its images uploaded through the real graphics library
# to the real GPU device; the display buffers, the layers' quad buffers, the saved-screen fade,
# the sky, the horizon and the screen fade on the real graphics library, geometry and GPU
# device, the heap's calls logged; and the benchmarks of the reads with fast disc access, of
# the uploads and of the frame's sky, horizon and fade.
set(worldmap_disc_sources
  worldmap/stream.cc worldmap/stream_callbacks.cc worldmap/terrain_grid.cc worldmap/wrap.cc
  worldmap/area_files.cc worldmap/palette_fades.cc worldmap/area_data.cc
  worldmap/area_images.cc worldmap/texture_anims.cc
  worldmap/display.cc worldmap/layer_quads.cc worldmap/saved_screen_fade.cc
  worldmap/heading_view.cc worldmap/sky.cc worldmap/horizon.cc worldmap/screen_fade.cc
  dialogue/text_resources.cc models/images.cc models/lighting.cc models/draw_loops.cc
  hooks/culled_faces.cc hooks/wide_view.cc
  system/geometry_vector.cc system/geometry_transform.cc system/geometry_matrix.cc
  system/geometry_light.cc gte/arithmetic.cc gte/commands.cc gte/transfers.cc
  runtime/entry.cc runtime/interrupts.cc runtime/loop.cc runtime/arithmetic.cc
  runtime/code_identity.cc runtime/not_yet_built.cc
  tests/worldmap/disc/worldmap_heap_log.cc system/events.cc system/cd_library.cc system/cd_intake.cc
  system/cd_file.cc system/cd_read.cc system/cd_list.cc system/cd_host.cc system/cd_stubs.cc system/stream_ring.cc
  system/gpu_queue.cc system/gpu_image.cc system/gpu_env.cc system/gpu_prim.cc system/clib.cc
  tests/shared/module/mode_dispatch_restart.cc tests/worldmap/disc/worldmap_disc_world.cc tests/worldmap/disc/worldmap_disc_entries.cc
  tests/worldmap/shared/module/worldmap_area_entries.cc tests/worldmap/disc/worldmap_display_entries.cc)
list(TRANSFORM worldmap_disc_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_worldmap_disc PARTS 2 SOURCES
  ${worldmap_disc_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_worldmap_disc_tests MODULE qel_test_module_worldmap_disc SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/host/disc_host.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/disc/worldmap_disc_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/disc/worldmap_area_disc_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/disc/worldmap_display_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/disc/worldmap_saved_fade_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/disc/worldmap_sky_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/gte/gte/gte_reference.cc
  LIBS qel::devices qel::testkit_disc qel::testkit_worldmap qel::toolkit_testkit)
if(TARGET game_worldmap_disc_tests)
  target_include_directories(game_worldmap_disc_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(game_worldmap_disc_tests PRIVATE
    QEL_WORLDMAP_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
endif()

qel_add_benchmark(bench_worldmap_stream
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/disc/worldmap_stream_bench.cc
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/disc/worldmap_area_bench.cc
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/disc/worldmap_layers_bench.cc
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/host/disc_host.cc
  LIBS qel_testkit qel_game_native qel_test_module_worldmap_disc qel::devices qel::testkit_disc
    qel::testkit_worldmap)
