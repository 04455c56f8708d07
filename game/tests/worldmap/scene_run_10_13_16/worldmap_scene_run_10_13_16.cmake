# Scenes 10, 13 and 16 booted end to end from a synthetic disc with the world kit's overlay and
# cue tables: each plays from its start to its exit and sends the game on to its field map.
if(TARGET qel_game_program)
  qel_add_module_test(game_worldmap_scene_run_10_13_16_tests MODULE qel_game_program
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/scene_run_10_13_16/worldmap_scene_run_10_13_16_test.cc
    LIBS qel::game_boot qel::testkit_disc qel::testkit_worldmap qel::devices qel::testkit_golden
      qel::gpu_reference)
  if(TARGET game_worldmap_scene_run_10_13_16_tests)
    target_include_directories(game_worldmap_scene_run_10_13_16_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_definitions(game_worldmap_scene_run_10_13_16_tests PRIVATE
      QEL_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  endif()
endif()

if(TARGET qel_game_program)
  qel_add_benchmark(bench_worldmap_scene_run_10_13_16
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/scene_run_10_13_16/worldmap_scene_run_10_13_16_bench.cc
    LIBS qel_testkit "$<LINK_GROUP:RESCAN,qel_game_native,qel_game_program>" qel::game_boot
      qel::testkit_disc qel::testkit_worldmap qel::devices qel::testkit_golden GTest::gtest)
  if(TARGET bench_worldmap_scene_run_10_13_16)
    target_include_directories(bench_worldmap_scene_run_10_13_16 PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
endif()
