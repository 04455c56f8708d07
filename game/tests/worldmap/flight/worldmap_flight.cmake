# The flight picture suite: the flying vehicle and its rotors over the world kit's vehicle
# objects, placed, turned and spun by their own routines and drawn through the real objects,
# models, geometry library and GPU library; the module's ordering table drawn by the reference
# rasteriser against its golden and by the GPU device against the reference.
set(worldmap_flight_dir ${CMAKE_CURRENT_SOURCE_DIR})
file(GLOB worldmap_flight_game_sources CONFIGURE_DEPENDS ${worldmap_flight_dir}/models/*.cc
  ${worldmap_flight_dir}/gte/*.cc ${worldmap_flight_dir}/system/geometry*.cc)
set(worldmap_flight_sources
  worldmap/flying_vehicle.cc
  worldmap/actor_slots.cc
  worldmap/objects.cc worldmap/cylinders.cc worldmap/mesh_faces.cc worldmap/wrap.cc
  worldmap/terrain_queries.cc
  runtime/loop.cc runtime/arithmetic.cc runtime/code_identity.cc runtime/not_yet_built.cc
  runtime/interrupts.cc
  system/heap.cc system/console_printf.cc system/clib.cc system/gpu_prim.cc system/gpu_queue.cc
  system/gpu_image.cc system/gpu_util.cc system/events.cc
  hooks/saved_ranges.cc hooks/wide_view.cc hooks/transform_records.cc
  tests/shared/module/mode_dispatch_restart.cc tests/worldmap/objects/worldmap_objects_world.cc tests/worldmap/flight/worldmap_flight_doubles.cc
  tests/worldmap/flight/worldmap_flight_entries.cc)
list(TRANSFORM worldmap_flight_sources PREPEND ${worldmap_flight_dir}/)

qel_add_test_module(qel_test_module_worldmap_flight STUB_EXPORTS SOURCES
  ${worldmap_flight_game_sources} ${worldmap_flight_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_worldmap_flight_tests MODULE qel_test_module_worldmap_flight SOURCES
  ${worldmap_flight_dir}/tests/worldmap/flight/worldmap_flight_picture_test.cc
  LIBS qel::testkit_models qel::testkit_worldmap qel::testkit_battle qel::gpu qel::devices
    qel::gpu_reference qel::testkit_golden)
if(TARGET game_worldmap_flight_tests)
  target_include_directories(game_worldmap_flight_tests PRIVATE ${worldmap_flight_dir})
  target_compile_definitions(game_worldmap_flight_tests PRIVATE
    QEL_WORLDMAP_FLIGHT_GOLDEN_DIR="${worldmap_flight_dir}/tests/golden")
endif()
