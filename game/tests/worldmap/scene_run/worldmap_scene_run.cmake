# The scene run: the game program booted from a synthetic disc with the world kit's overlay, a
# saved game that enters the world map in scene 9, which plays from its start to its exit and
# sends the game on to its field map; and scene 8 looking round until Cross. Their pictures at
# fixed frames are the reference rasteriser's drawing of the same lists, and their golden PNGs'.
# The benchmark plays scene 9's whole run against the console's time.
if(TARGET qel_game_program)
  qel_add_module_test(game_worldmap_scene_run_tests MODULE qel_game_program
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/scene_run/worldmap_scene_run_test.cc
    LIBS qel::game_boot qel::testkit_disc qel::testkit_worldmap qel::devices qel::testkit_golden
      qel::gpu_reference)
  if(TARGET game_worldmap_scene_run_tests)
    target_include_directories(game_worldmap_scene_run_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_definitions(game_worldmap_scene_run_tests PRIVATE
      QEL_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  endif()
endif()

if(TARGET qel_game_program)
  qel_add_benchmark(bench_worldmap_scene_run
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/scene_run/worldmap_scene_run_bench.cc
    LIBS qel_testkit "$<LINK_GROUP:RESCAN,qel_game_native,qel_game_program>" qel::game_boot
      qel::testkit_disc qel::testkit_worldmap qel::devices qel::testkit_golden GTest::gtest)
  if(TARGET bench_worldmap_scene_run)
    target_include_directories(bench_worldmap_scene_run PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
endif()
