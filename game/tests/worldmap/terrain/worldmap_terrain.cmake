# The world-map terrain suite: the terrain block grid (reset, grid update, origin wrap, edge
# loading, release, wrap routines) and the read stream (lists, sorting, the disc reader's states
# and recovery, host-file lists, waits) in a translated test module whose CD library and waits
# are logging doubles, the callbacks reached through the dispatch on the world kit's overlay;
# and a host model of the grid beside the module over a seeded walk. In the same module, the
# area's files and party models, the palette fades, the area data and the texture animations,
# the CD file calls and sequence calls logging doubles, on the kit's area files.
set(worldmap_terrain_sources
  worldmap/stream.cc worldmap/stream_callbacks.cc worldmap/terrain_grid.cc worldmap/wrap.cc
  worldmap/area_files.cc worldmap/palette_fades.cc worldmap/area_data.cc
  worldmap/texture_anims.cc dialogue/text_resources.cc system/gpu_prim.cc system/clib.cc
  system/heap.cc system/cd_stubs.cc
  runtime/loop.cc runtime/code_identity.cc runtime/arithmetic.cc runtime/not_yet_built.cc
  tests/shared/module/mode_dispatch_restart.cc tests/worldmap/terrain/worldmap_terrain_world.cc tests/worldmap/terrain/worldmap_terrain_entries.cc
  tests/worldmap/terrain/worldmap_area_world.cc tests/worldmap/shared/module/worldmap_area_entries.cc)
# The terrain queries, the move probe, the mesh faces, the actor slots with the sprites they
# release, the ground steps and the headings, on the geometry library, with the doubles of the
# actor routines and the effect emitters; the camera and the view centre.
list(APPEND worldmap_terrain_sources
  worldmap/terrain_queries.cc worldmap/terrain_probe.cc worldmap/mesh_faces.cc
  worldmap/actor_slots.cc worldmap/ground_steps.cc worldmap/headings.cc
  worldmap/camera.cc worldmap/view_center.cc worldmap/terrain_draw.cc
  system/geometry_vector.cc system/geometry_transform.cc system/geometry_matrix.cc
  system/gpu_util.cc gte/arithmetic.cc gte/commands.cc gte/transfers.cc
  sprite/record.cc sprite/resource.cc sprite/movement.cc sprite/pending.cc sprite/facing.cc
  sprite/script.cc
  tests/worldmap/terrain/worldmap_queries_entries.cc tests/worldmap/terrain/worldmap_actor_doubles.cc tests/worldmap/terrain/worldmap_draw_doubles.cc)
list(TRANSFORM worldmap_terrain_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_worldmap_terrain STUB_EXPORTS PARTS 2 SOURCES
  ${worldmap_terrain_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_worldmap_terrain_tests MODULE qel_test_module_worldmap_terrain SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/terrain/worldmap_grid_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/terrain/worldmap_stream_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/terrain/worldmap_walk_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/terrain/worldmap_area_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/terrain/worldmap_fades_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/terrain/worldmap_queries_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/terrain/worldmap_queries_model_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/terrain/worldmap_block_bounds_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/terrain/worldmap_actors_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/terrain/worldmap_camera_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/terrain/worldmap_terrain_draw_test.cc
  LIBS qel::testkit_worldmap qel_testkit_lzss qel::testkit_sprite)

qel_add_benchmark(bench_worldmap_queries
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/terrain/worldmap_queries_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_worldmap_terrain qel::testkit_worldmap)
