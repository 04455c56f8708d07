# The arena motion suite: the turning helper, a fighter's motion and its step against the kit's
# stage floor, the push, the pose ring with the animation's rules over the real animation
# player, the weapon trails, the fighters' separation and their anchors, in one translated test
# module over the fighters suite's game sources; the command sounds, the pad vibration, the text
# cursor, the frame events and the anchors' effects logged by doubles; and the benchmark of both
# fighters' bout frame.
set(arena_motion_dir ${CMAKE_CURRENT_SOURCE_DIR})
set(arena_motion_game_sources ${arena_fighters_game_sources})
list(FILTER arena_motion_game_sources EXCLUDE REGEX "tests/arena/fighters/arena_fighters_entries\\.cc$")
list(APPEND arena_motion_game_sources ${arena_motion_dir}/arena/motion.cc
  ${arena_motion_dir}/arena/pose.cc
  ${arena_motion_dir}/arena/trails.cc
  ${arena_motion_dir}/arena/separation.cc
  ${arena_motion_dir}/arena/anchors.cc
  ${arena_motion_dir}/arena/fixed_tables.cc
  ${arena_motion_dir}/tests/arena/motion/arena_motion_doubles.cc
  ${arena_motion_dir}/tests/arena/motion/arena_motion_entries.cc)

qel_add_test_module(qel_test_module_arena_motion STUB_EXPORTS PARTS 4 SOURCES
  ${arena_motion_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_arena_motion_tests MODULE qel_test_module_arena_motion SOURCES
  ${arena_motion_dir}/tests/arena/motion/arena_motion_test.cc
  ${arena_motion_dir}/tests/arena/motion/arena_pose_test.cc
  ${arena_motion_dir}/tests/arena/motion/arena_trails_test.cc
  ${arena_motion_dir}/tests/arena/motion/arena_separation_test.cc
  ${arena_motion_dir}/tests/arena/motion/arena_anchors_test.cc
  ${arena_motion_dir}/tests/arena/motion/arena_bout_run_test.cc
  LIBS qel::testkit_arena)
target_include_directories(game_arena_motion_tests PRIVATE ${arena_motion_dir})

qel_add_benchmark(bench_game_arena_motion
  SOURCES ${arena_motion_dir}/tests/arena/motion/arena_motion_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_arena_motion qel::testkit_arena)
if(TARGET bench_game_arena_motion)
  target_include_directories(bench_game_arena_motion PRIVATE ${arena_motion_dir})
endif()
