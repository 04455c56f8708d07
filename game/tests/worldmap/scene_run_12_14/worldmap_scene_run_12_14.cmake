# Scenes 12 and 14's runs: the game program booted from a synthetic disc with the world kit's
# overlay and the scene's tables and area, a saved game that enters the world map in the scene,
# which plays from its start to its exit and sends the game on to its field map. The benchmark
# plays each scene's whole run against the console's time.
if(TARGET qel_game_program)
  qel_add_module_test(game_worldmap_scene_run_12_14_tests MODULE qel_game_program
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/scene_run_12_14/worldmap_scene_run_12_14_test.cc
    LIBS qel::game_boot qel::testkit_disc qel::testkit_worldmap qel::devices qel::testkit_golden
      qel::gpu_reference)
  if(TARGET game_worldmap_scene_run_12_14_tests)
    target_include_directories(game_worldmap_scene_run_12_14_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_definitions(game_worldmap_scene_run_12_14_tests PRIVATE
      QEL_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  endif()
  qel_add_benchmark(bench_worldmap_scene_run_12_14
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/scene_run_12_14/worldmap_scene_run_12_14_bench.cc
    LIBS qel_testkit "$<LINK_GROUP:RESCAN,qel_game_native,qel_game_program>" qel::game_boot
      qel::testkit_disc qel::testkit_worldmap qel::devices qel::testkit_golden GTest::gtest)
  if(TARGET bench_worldmap_scene_run_12_14)
    target_include_directories(bench_worldmap_scene_run_12_14 PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
endif()
