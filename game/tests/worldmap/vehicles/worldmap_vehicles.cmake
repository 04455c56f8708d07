# The world-map vehicles suite: the three ground vehicles, their placement and gear sprites, the
# flying vehicle and its rotors, beside the real party on foot, walking, terrain, cylinders,
# path regions and ground steps, with the party suite's sprite and emitter doubles and doubles
# of the music and the objects' link, in one translated test module; and the benchmark of the
# vehicles' frame.
set(worldmap_vehicles_dir ${CMAKE_CURRENT_SOURCE_DIR})
set(worldmap_vehicles_sources
  worldmap/player_vehicle.cc worldmap/follower_vehicles.cc worldmap/gear_sprites.cc
  worldmap/flying_vehicle.cc worldmap/flight.cc worldmap/surface_cruise.cc worldmap/flight_routes.cc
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
  tests/worldmap/vehicles/worldmap_flying_doubles.cc tests/worldmap/vehicles/worldmap_vehicles_entries.cc)
list(TRANSFORM worldmap_vehicles_sources PREPEND ${worldmap_vehicles_dir}/)

qel_add_test_module(qel_test_module_worldmap_vehicles STUB_EXPORTS SOURCES
  ${worldmap_vehicles_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_worldmap_vehicles_tests MODULE qel_test_module_worldmap_vehicles
  SOURCES ${worldmap_vehicles_dir}/tests/worldmap/vehicles/worldmap_vehicles_test.cc
  ${worldmap_vehicles_dir}/tests/worldmap/vehicles/worldmap_flying_test.cc
  LIBS qel::testkit_worldmap)
if(TARGET game_worldmap_vehicles_tests)
  target_include_directories(game_worldmap_vehicles_tests PRIVATE ${worldmap_vehicles_dir})
endif()

# The flying vehicle's flight and surface cruise, in the same module.
qel_add_module_test(game_worldmap_flight_controls_tests MODULE qel_test_module_worldmap_vehicles
  SOURCES ${worldmap_vehicles_dir}/tests/worldmap/vehicles/worldmap_flight_controls_test.cc LIBS qel::testkit_worldmap)
if(TARGET game_worldmap_flight_controls_tests)
  target_include_directories(game_worldmap_flight_controls_tests PRIVATE ${worldmap_vehicles_dir})
endif()

qel_add_benchmark(bench_worldmap_vehicles SOURCES
  ${worldmap_vehicles_dir}/tests/worldmap/vehicles/worldmap_vehicles_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_worldmap_vehicles qel::testkit_worldmap)
if(TARGET bench_worldmap_vehicles)
  target_include_directories(bench_worldmap_vehicles PRIVATE ${worldmap_vehicles_dir}/tests
    ${worldmap_vehicles_dir})
endif()
