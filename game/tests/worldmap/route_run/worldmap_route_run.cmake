# The flying vehicle's own sequences end to end: the game program booted from the kit's disc
# through the real runtime and devices, the saved game entering world-map modes 2 to 5 on the
# kit's flight area; the routes flown to their field maps, the arrival surfacing into the cruise,
# and a flight under scripted pad input kept between the ceiling, the floor and a solid tower.
if(TARGET qel_game_program)
  qel_add_module_test(game_worldmap_route_run_tests MODULE qel_game_program
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/route_run/worldmap_route_run_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/route_run/worldmap_flight_bounds_test.cc
    LIBS qel::game_boot qel::testkit_disc qel::testkit_worldmap qel::testkit_menu qel::devices
      qel::gpu_reference qel::testkit_golden qel::testkit_sound)
  if(TARGET game_worldmap_route_run_tests)
    target_include_directories(game_worldmap_route_run_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_definitions(game_worldmap_route_run_tests PRIVATE
      QEL_WORLDMAP_ROUTE_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  endif()
endif()
