# The world-map vessels suite: the rotating object pairs, the airship and the ferry over the world
# kit's vessel area and a kit terrain, in one translated test module whose effect emitters are
# doubles keeping the wake's requests, checked against cases written from the rules; a sailing
# ferry's long run round its waypoints; and the benchmark of a frame of the three actors.
set(worldmap_vessels_dir ${CMAKE_CURRENT_SOURCE_DIR})
file(GLOB worldmap_vessels_game_sources CONFIGURE_DEPENDS ${worldmap_vessels_dir}/models/*.cc
  ${worldmap_vessels_dir}/gte/*.cc ${worldmap_vessels_dir}/system/geometry*.cc)
list(APPEND worldmap_vessels_game_sources
  ${worldmap_vessels_dir}/worldmap/object_pairs.cc ${worldmap_vessels_dir}/worldmap/airship.cc
  ${worldmap_vessels_dir}/worldmap/ferry.cc
  ${worldmap_vessels_dir}/worldmap/objects.cc ${worldmap_vessels_dir}/worldmap/cylinders.cc
  ${worldmap_vessels_dir}/worldmap/wrap.cc ${worldmap_vessels_dir}/worldmap/headings.cc
  ${worldmap_vessels_dir}/worldmap/terrain_queries.cc
  ${worldmap_vessels_dir}/runtime/loop.cc ${worldmap_vessels_dir}/runtime/arithmetic.cc
  ${worldmap_vessels_dir}/runtime/code_identity.cc ${worldmap_vessels_dir}/runtime/not_yet_built.cc
  ${worldmap_vessels_dir}/runtime/interrupts.cc
  ${worldmap_vessels_dir}/system/heap.cc ${worldmap_vessels_dir}/system/console_printf.cc
  ${worldmap_vessels_dir}/system/clib.cc ${worldmap_vessels_dir}/system/gpu_prim.cc
  ${worldmap_vessels_dir}/system/gpu_queue.cc ${worldmap_vessels_dir}/system/gpu_image.cc
  ${worldmap_vessels_dir}/system/gpu_util.cc ${worldmap_vessels_dir}/system/events.cc
  ${worldmap_vessels_dir}/hooks/saved_ranges.cc ${worldmap_vessels_dir}/hooks/wide_view.cc
  ${worldmap_vessels_dir}/hooks/transform_records.cc
  ${worldmap_vessels_dir}/tests/shared/module/mode_dispatch_restart.cc
  ${worldmap_vessels_dir}/tests/worldmap/vessels/worldmap_vessels_world.cc
  ${worldmap_vessels_dir}/tests/worldmap/vessels/worldmap_vessels_entries.cc)

qel_add_test_module(qel_test_module_worldmap_vessels STUB_EXPORTS PARTS 2 SOURCES
  ${worldmap_vessels_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_worldmap_vessels_tests MODULE qel_test_module_worldmap_vessels SOURCES
  ${worldmap_vessels_dir}/tests/worldmap/vessels/worldmap_vessels_test.cc
  LIBS qel::testkit_worldmap)
target_include_directories(game_worldmap_vessels_tests PRIVATE ${worldmap_vessels_dir})

qel_add_benchmark(bench_worldmap_vessels
  SOURCES ${worldmap_vessels_dir}/tests/worldmap/vessels/worldmap_vessels_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_worldmap_vessels qel::testkit_worldmap)
if(TARGET bench_worldmap_vessels)
  target_include_directories(bench_worldmap_vessels PRIVATE ${worldmap_vessels_dir}/tests
    ${worldmap_vessels_dir})
endif()
