# The booted battle with all eleven slots taken: the battle run's harness on a description of its
# own (three members, eight enemies), the cast and a member's strike tested, with the stage
# clock's shares on made-up times; and the benchmark of
# its battle frames, stage by stage, on the game program built again with the battle frame's
# stage marks (the shipped frame has none), which the benchmark's host times as the debug-break
# import passes them.
#
# `game_battle_full_run_tests` (`game/tests/battle/full_run/`) boots the same way a battle with
# every slot taken (`battle_full_run.json`: three members, eight enemies in two groups of four),
# each combatant in its slot, and the fastest member's strike played with the HUD up; the benchmark
# `bench_battle_full_frame` times that strike's host frames stage by stage on a build with the
# battle frame's stage marks (`game/tests/battle/full_run/battle_stage_clock.h` shares each frame
# out over the stages, the interrupts, the GPU device's drawing and the host).
if(TARGET qel_game_program)
  set(battle_full_run_libs qel::game_boot qel::testkit_disc qel::testkit_battle qel::testkit_menu
    qel::context qel::menu qel::devices qel::gpu_reference qel::testkit_golden qel::testkit_sound)
  qel_add_module_test(game_battle_full_run_tests MODULE qel_game_program
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/full_run/battle_full_run_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/full_run/battle_stage_clock_test.cc
    LIBS ${battle_full_run_libs})
  if(TARGET game_battle_full_run_tests)
    target_include_directories(game_battle_full_run_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_definitions(game_battle_full_run_tests PRIVATE
      QEL_BATTLE_FULL_RUN_DESCRIPTION="${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/full_run/battle_full_run.json")
  endif()
endif()
if(TARGET qel_game_program AND QEL_BUILD_BENCHMARKS)
  qel_add_game_module(qel_test_module_battle_marked PARTS 16 DEFINES QEL_BATTLE_STAGE_MARKS
    SOURCES ${QEL_GAME_SOURCES} ${QEL_DISPATCH_SOURCES})
  qel_add_benchmark(bench_battle_full_frame
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/full_run/battle_full_frame_bench.cc
    LIBS qel_testkit qel_game_native qel_test_module_battle_marked ${battle_full_run_libs}
      GTest::gtest)
  if(TARGET bench_battle_full_frame)
    target_include_directories(bench_battle_full_frame PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_definitions(bench_battle_full_frame PRIVATE
      QEL_BATTLE_FULL_RUN_DESCRIPTION="${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/full_run/battle_full_run.json")
  endif()
endif()
