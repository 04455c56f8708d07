# The world-map paths suite: the path regions with the ferry's and airship's own, the path and
# destination windows over logging doubles of the message windows and the real text lookup on
# the kit's name table, the walking step on the terrain, onto and over the kit's object meshes
# (a host model of the mesh walk beside a scripted walk), the footprints and the map overlay,
# in one translated test module; their pictures for seeded frames against goldens from the
# reference rasteriser and through the GPU device; and the benchmark of walking steps.
set(worldmap_paths_dir ${CMAKE_CURRENT_SOURCE_DIR})
set(worldmap_paths_sources
  worldmap/path_regions.cc worldmap/walking.cc worldmap/map_overlay.cc worldmap/mesh_faces.cc
  worldmap/cylinders.cc worldmap/terrain_queries.cc worldmap/terrain_probe.cc worldmap/wrap.cc
  worldmap/headings.cc hooks/text_substitution.cc
  system/geometry_vector.cc system/geometry_transform.cc system/geometry_matrix.cc
  system/gpu_prim.cc system/gpu_util.cc system/gpu_image.cc system/gpu_queue.cc system/heap.cc
  system/clib.cc system/console_printf.cc system/events.cc runtime/interrupts.cc
  gte/arithmetic.cc gte/commands.cc gte/transfers.cc
  runtime/loop.cc runtime/arithmetic.cc runtime/code_identity.cc runtime/not_yet_built.cc
  tests/shared/module/mode_dispatch_restart.cc tests/worldmap/paths/worldmap_paths_doubles.cc tests/worldmap/paths/worldmap_paths_entries.cc)
list(TRANSFORM worldmap_paths_sources PREPEND ${worldmap_paths_dir}/)

qel_add_test_module(qel_test_module_worldmap_paths STUB_EXPORTS SOURCES ${worldmap_paths_sources}
  ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_worldmap_paths_tests MODULE qel_test_module_worldmap_paths SOURCES
  ${worldmap_paths_dir}/tests/worldmap/paths/worldmap_paths_test.cc ${worldmap_paths_dir}/tests/worldmap/paths/worldmap_walking_test.cc
  ${worldmap_paths_dir}/tests/worldmap/paths/worldmap_overlay_test.cc
  ${worldmap_paths_dir}/tests/worldmap/paths/worldmap_overlay_picture_test.cc
  LIBS qel::testkit_worldmap qel_testkit_text qel::testkit_battle qel::devices qel::gpu_reference qel::testkit_golden)
if(TARGET game_worldmap_paths_tests)
  target_include_directories(game_worldmap_paths_tests PRIVATE ${worldmap_paths_dir})
  target_compile_definitions(game_worldmap_paths_tests PRIVATE
    QEL_WORLDMAP_PATHS_GOLDEN_DIR="${worldmap_paths_dir}/tests/golden")
endif()

qel_add_benchmark(bench_worldmap_paths SOURCES ${worldmap_paths_dir}/tests/worldmap/paths/worldmap_paths_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_worldmap_paths qel::testkit_worldmap)
if(TARGET bench_worldmap_paths)
  target_include_directories(bench_worldmap_paths PRIVATE ${worldmap_paths_dir})
endif()
