# The arena fighting suite: a fighter's command ring and action step, its pad, status and heat,
# its shots, the hit tests and the frame events, over the landed motion, trails, stage floor,
# measures and geometry library, in one translated test module; the effects, sounds, the model's
# points and the pad's controller kind are doubles; the moves, combo and rule tables, shot kinds
# and event data are the tests' own; and a scripted duel of both fighters over the built bout frame
# with the poses, motion and separation.
set(arena_fighting_dir ${CMAKE_CURRENT_SOURCE_DIR})
set(arena_fighting_game_sources ${arena_fighters_game_sources})
list(FILTER arena_fighting_game_sources EXCLUDE REGEX
  "(tests/arena/fighters/arena_fighters_entries|arena/fighter_model)\\.cc$")
list(APPEND arena_fighting_game_sources ${arena_fighting_dir}/arena/motion.cc
  ${arena_fighting_dir}/arena/pose.cc
  ${arena_fighting_dir}/arena/separation.cc
  ${arena_fighting_dir}/arena/fixed_tables.cc
  ${arena_fighting_dir}/arena/trails.cc
  ${arena_fighting_dir}/arena/actions.cc
  ${arena_fighting_dir}/arena/pad_input.cc
  ${arena_fighting_dir}/arena/status.cc
  ${arena_fighting_dir}/arena/shots.cc
  ${arena_fighting_dir}/arena/hit_tests.cc
  ${arena_fighting_dir}/arena/frame_events.cc
  ${arena_fighting_dir}/tests/arena/fighting/arena_fighting_doubles.cc
  ${arena_fighting_dir}/tests/arena/fighting/arena_fighting_entries.cc)

qel_add_test_module(qel_test_module_arena_fighting STUB_EXPORTS PARTS 4 SOURCES
  ${arena_fighting_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_arena_fighting_tests MODULE qel_test_module_arena_fighting SOURCES
  ${arena_fighting_dir}/tests/arena/fighting/arena_actions_test.cc
  ${arena_fighting_dir}/tests/arena/fighting/arena_pad_input_test.cc
  ${arena_fighting_dir}/tests/arena/fighting/arena_status_test.cc
  ${arena_fighting_dir}/tests/arena/fighting/arena_hit_tests_test.cc
  ${arena_fighting_dir}/tests/arena/fighting/arena_shots_test.cc
  ${arena_fighting_dir}/tests/arena/fighting/arena_frame_events_test.cc
  ${arena_fighting_dir}/tests/arena/fighting/arena_duel_test.cc
  LIBS qel::testkit_arena)
target_include_directories(game_arena_fighting_tests PRIVATE ${arena_fighting_dir})

qel_add_benchmark(bench_game_arena_fighting
  SOURCES ${arena_fighting_dir}/tests/arena/fighting/arena_fighting_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_arena_fighting qel::testkit_arena)
if(TARGET bench_game_arena_fighting)
  target_include_directories(bench_game_arena_fighting PRIVATE ${arena_fighting_dir})
endif()
