# The suite of scenes 15, 17 and 18: their directors, cameras, flying vehicle, flames, growing
# objects, pulse actors, terrain reload and lift in one translated test module over the real
# slots, camera easing and placement, wrap-around, geometry, quads and random numbers, every
# other routine they call a double that logs its call.
set(worldmap_scenes_15_17_18_sources
  worldmap/scenes/scene15.cc worldmap/scenes/scene15_vehicle.cc worldmap/scenes/scene17.cc
  worldmap/scenes/scene18.cc worldmap/scenes/shared.cc
  worldmap/actor_slots.cc worldmap/wrap.cc worldmap/camera.cc
  system/clib.cc system/gpu_prim.cc system/gpu_util.cc
  system/geometry_vector.cc system/geometry_transform.cc system/geometry_matrix.cc
  gte/arithmetic.cc gte/commands.cc gte/transfers.cc
  runtime/arithmetic.cc runtime/code_identity.cc runtime/not_yet_built.cc
  tests/shared/module/mode_dispatch_restart.cc tests/worldmap/scenes_15_17_18/worldmap_scenes_15_17_18_doubles.cc
  tests/worldmap/scenes_15_17_18/worldmap_scenes_15_17_18_entries.cc)
list(TRANSFORM worldmap_scenes_15_17_18_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_worldmap_scenes_15_17_18 STUB_EXPORTS SOURCES
  ${worldmap_scenes_15_17_18_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_worldmap_scenes_15_17_18_tests MODULE
  qel_test_module_worldmap_scenes_15_17_18 SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/scenes_15_17_18/worldmap_scene15_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/scenes_15_17_18/worldmap_scene15_vehicle_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/scenes_15_17_18/worldmap_scenes_17_18_test.cc)
target_include_directories(game_worldmap_scenes_15_17_18_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

# The booted runs of scenes 15 (each entry), 17 and 18 through the mode kernel on the kit's
# disc, their pictures at fixed frames against golden PNGs; and their benchmark.
if(TARGET qel_game_program)
  qel_add_module_test(game_worldmap_scenes_15_17_18_run_tests MODULE qel_game_program
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/scenes_15_17_18/worldmap_scenes_15_17_18_run_test.cc
    LIBS qel::game_boot qel::testkit_disc qel::testkit_worldmap qel::devices qel::testkit_golden
      qel::gpu_reference)
  if(TARGET game_worldmap_scenes_15_17_18_run_tests)
    target_include_directories(game_worldmap_scenes_15_17_18_run_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_definitions(game_worldmap_scenes_15_17_18_run_tests PRIVATE
      QEL_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  endif()
endif()

if(TARGET qel_game_program)
  qel_add_benchmark(bench_worldmap_scenes_15_17_18_run
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/scenes_15_17_18/worldmap_scenes_15_17_18_run_bench.cc
    LIBS qel_testkit "$<LINK_GROUP:RESCAN,qel_game_native,qel_game_program>" qel::game_boot
      qel::testkit_disc qel::testkit_worldmap qel::devices qel::testkit_golden GTest::gtest)
  if(TARGET bench_worldmap_scenes_15_17_18_run)
    target_include_directories(bench_worldmap_scenes_15_17_18_run PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
endif()
