# The world-map party suite: the leader, the two members and their trail, the encounter timers
# and pick, the riding toggle, over the real walking, terrain, cylinders, path regions and
# ground steps, with sprite and emitter doubles, in one translated test module; and the
# benchmark of the party actors' frame.
set(worldmap_party_dir ${CMAKE_CURRENT_SOURCE_DIR})
set(worldmap_party_sources
  worldmap/leader.cc worldmap/followers.cc worldmap/encounters.cc worldmap/riding.cc
  worldmap/actor_slots.cc worldmap/ground_steps.cc
  worldmap/path_regions.cc worldmap/walking.cc worldmap/map_overlay.cc worldmap/mesh_faces.cc
  worldmap/cylinders.cc worldmap/terrain_queries.cc worldmap/terrain_probe.cc worldmap/wrap.cc
  worldmap/headings.cc hooks/text_substitution.cc
  system/geometry_vector.cc system/geometry_transform.cc system/geometry_matrix.cc
  system/gpu_prim.cc system/gpu_util.cc system/gpu_image.cc system/gpu_queue.cc system/heap.cc
  system/clib.cc system/console_printf.cc system/events.cc runtime/interrupts.cc
  gte/arithmetic.cc gte/commands.cc gte/transfers.cc
  runtime/loop.cc runtime/arithmetic.cc runtime/code_identity.cc runtime/not_yet_built.cc
  tests/shared/module/mode_dispatch_restart.cc tests/worldmap/paths/worldmap_paths_doubles.cc tests/worldmap/party/worldmap_party_doubles.cc
  tests/worldmap/party/worldmap_party_entries.cc)
list(TRANSFORM worldmap_party_sources PREPEND ${worldmap_party_dir}/)

qel_add_test_module(qel_test_module_worldmap_party STUB_EXPORTS SOURCES ${worldmap_party_sources}
  ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_worldmap_party_tests MODULE qel_test_module_worldmap_party SOURCES
  ${worldmap_party_dir}/tests/worldmap/party/worldmap_party_test.cc
  ${worldmap_party_dir}/tests/worldmap/party/worldmap_encounters_test.cc
  LIBS qel::testkit_worldmap)
if(TARGET game_worldmap_party_tests)
  target_include_directories(game_worldmap_party_tests PRIVATE ${worldmap_party_dir})
endif()

qel_add_benchmark(bench_worldmap_party SOURCES ${worldmap_party_dir}/tests/worldmap/party/worldmap_party_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_worldmap_party qel::testkit_worldmap)
if(TARGET bench_worldmap_party)
  target_include_directories(bench_worldmap_party PRIVATE ${worldmap_party_dir}/tests
    ${worldmap_party_dir})
endif()
