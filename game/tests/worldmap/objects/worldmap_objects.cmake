# The world-map objects suite: the placed objects built from the world kit's area over the model
# kit's groups, drawn through the real models, geometry library and GPU library, their parents
# and the wrap-around, the camera's presentation records and the widened view's reveal pass, in
# one translated test module checked against host models written from the rules; the collision
# cylinders' ring and test, the solid-object probe over the objects' meshes, and the placements
# with object 69; the pictures of a kit area for seeded cameras, the module's ordering table
# drawn by the reference rasteriser against their goldens and by the GPU device against the
# reference; and the benchmark of a frame of 32 objects and a full cylinder test.
set(worldmap_objects_dir ${CMAKE_CURRENT_SOURCE_DIR})
file(GLOB worldmap_objects_game_sources CONFIGURE_DEPENDS ${worldmap_objects_dir}/models/*.cc
  ${worldmap_objects_dir}/gte/*.cc ${worldmap_objects_dir}/system/geometry*.cc)
list(APPEND worldmap_objects_game_sources
  ${worldmap_objects_dir}/worldmap/objects.cc ${worldmap_objects_dir}/worldmap/cylinders.cc
  ${worldmap_objects_dir}/worldmap/placements.cc ${worldmap_objects_dir}/worldmap/mesh_faces.cc
  ${worldmap_objects_dir}/worldmap/wrap.cc
  ${worldmap_objects_dir}/worldmap/terrain_queries.cc
  ${worldmap_objects_dir}/runtime/loop.cc ${worldmap_objects_dir}/runtime/arithmetic.cc
  ${worldmap_objects_dir}/runtime/code_identity.cc ${worldmap_objects_dir}/runtime/not_yet_built.cc
  ${worldmap_objects_dir}/runtime/interrupts.cc
  ${worldmap_objects_dir}/system/heap.cc ${worldmap_objects_dir}/system/console_printf.cc
  ${worldmap_objects_dir}/system/clib.cc ${worldmap_objects_dir}/system/gpu_prim.cc
  ${worldmap_objects_dir}/system/gpu_queue.cc ${worldmap_objects_dir}/system/gpu_image.cc
  ${worldmap_objects_dir}/system/gpu_util.cc ${worldmap_objects_dir}/system/events.cc
  ${worldmap_objects_dir}/hooks/saved_ranges.cc ${worldmap_objects_dir}/hooks/wide_view.cc
  ${worldmap_objects_dir}/hooks/transform_records.cc
  ${worldmap_objects_dir}/tests/shared/module/mode_dispatch_restart.cc
  ${worldmap_objects_dir}/tests/worldmap/objects/worldmap_objects_world.cc
  ${worldmap_objects_dir}/tests/worldmap/objects/worldmap_objects_entries.cc)

qel_add_test_module(qel_test_module_worldmap_objects STUB_EXPORTS PARTS 2 SOURCES
  ${worldmap_objects_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_worldmap_objects_tests MODULE qel_test_module_worldmap_objects SOURCES
  ${worldmap_objects_dir}/tests/worldmap/objects/worldmap_objects_test.cc
  ${worldmap_objects_dir}/tests/worldmap/objects/worldmap_objects_picture_test.cc
  LIBS qel::testkit_models qel::testkit_worldmap qel::gpu qel::devices qel::gpu_reference
    qel::testkit_golden)
target_include_directories(game_worldmap_objects_tests PRIVATE ${worldmap_objects_dir})
target_compile_definitions(game_worldmap_objects_tests PRIVATE
  QEL_WORLDMAP_OBJECTS_GOLDEN_DIR="${worldmap_objects_dir}/tests/golden")

qel_add_benchmark(bench_worldmap_objects
  SOURCES ${worldmap_objects_dir}/tests/worldmap/objects/worldmap_objects_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_worldmap_objects qel::testkit_models
    qel::testkit_worldmap)
if(TARGET bench_worldmap_objects)
  target_include_directories(bench_worldmap_objects PRIVATE ${worldmap_objects_dir})
endif()
