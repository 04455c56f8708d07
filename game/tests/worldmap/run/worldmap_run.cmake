# The world map run: the game program with its real routines, booted through the real runtime
# with its GPU, CD and sound devices from a synthetic disc that carries the world kit's overlay as
# mode 3's packed overlay and a kit world's area files in directory 36; the kernel menu enters
# the world map through the mode kernel and its frame loop runs the open map: the party placed,
# a walk under the pad streaming blocks, an encounter leaving for battle.
if(TARGET qel_game_program)
  qel_add_module_test(game_worldmap_run_tests MODULE qel_game_program
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/run/worldmap_run_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/run/worldmap_flight_run_test.cc
    LIBS qel::game_boot qel::testkit_disc qel::testkit_worldmap qel::testkit_menu qel::testkit_slice
      qel::devices qel::gpu_reference
      qel::testkit_golden qel::testkit_sound)
  if(TARGET game_worldmap_run_tests)
    target_include_directories(game_worldmap_run_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_definitions(game_worldmap_run_tests PRIVATE
      QEL_WORLDMAP_RUN_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  endif()
endif()
# The start and a loop frame of the same run against the console's frame.
if(TARGET qel_game_program)
  qel_add_benchmark(bench_worldmap_run
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/run/worldmap_run_bench.cc
    LIBS qel_testkit "$<LINK_GROUP:RESCAN,qel_game_native,qel_game_program>" qel::game_boot
      qel::testkit_disc qel::testkit_worldmap qel::testkit_menu qel::devices GTest::gtest)
  if(TARGET bench_worldmap_run)
    target_include_directories(bench_worldmap_run PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
endif()
