# The world-map open-map suite: the free-roaming map's start and leave with the resume snapshot,
# and the three frame drawers, in one translated test module over the real slots, wrap-around,
# copies and geometry, every other routine they call a double that logs its call; and the
# benchmark of the frame drawer's own work.
set(worldmap_open_map_dir ${CMAKE_CURRENT_SOURCE_DIR})
file(GLOB worldmap_open_map_game_sources CONFIGURE_DEPENDS ${worldmap_open_map_dir}/gte/*.cc
  ${worldmap_open_map_dir}/system/geometry*.cc)
list(APPEND worldmap_open_map_game_sources
  ${worldmap_open_map_dir}/worldmap/open_map.cc ${worldmap_open_map_dir}/worldmap/open_map_draw.cc
  ${worldmap_open_map_dir}/worldmap/flying_vehicle.cc ${worldmap_open_map_dir}/worldmap/flight.cc
  ${worldmap_open_map_dir}/worldmap/surface_cruise.cc ${worldmap_open_map_dir}/worldmap/flight_routes.cc
  ${worldmap_open_map_dir}/worldmap/actor_slots.cc ${worldmap_open_map_dir}/worldmap/wrap.cc
  ${worldmap_open_map_dir}/system/clib.cc
  ${worldmap_open_map_dir}/runtime/arithmetic.cc ${worldmap_open_map_dir}/runtime/code_identity.cc
  ${worldmap_open_map_dir}/runtime/not_yet_built.cc
  ${worldmap_open_map_dir}/tests/shared/module/mode_dispatch_restart.cc
  ${worldmap_open_map_dir}/tests/worldmap/open_map/worldmap_open_map_doubles.cc
  ${worldmap_open_map_dir}/tests/worldmap/shared/module/worldmap_start_leave_doubles.cc
  ${worldmap_open_map_dir}/tests/worldmap/open_map/worldmap_open_map_entries.cc)

qel_add_test_module(qel_test_module_worldmap_open_map STUB_EXPORTS SOURCES
  ${worldmap_open_map_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_worldmap_open_map_tests MODULE qel_test_module_worldmap_open_map SOURCES
  ${worldmap_open_map_dir}/tests/worldmap/open_map/worldmap_open_map_test.cc)
target_include_directories(game_worldmap_open_map_tests PRIVATE ${worldmap_open_map_dir})

qel_add_benchmark(bench_worldmap_open_map
  SOURCES ${worldmap_open_map_dir}/tests/worldmap/open_map/worldmap_open_map_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_worldmap_open_map)
if(TARGET bench_worldmap_open_map)
  target_include_directories(bench_worldmap_open_map PRIVATE ${worldmap_open_map_dir})
endif()
