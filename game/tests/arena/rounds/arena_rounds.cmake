# The arena rounds suite: the bout update with its outcome, the round reset, the computer opponent
# and its decisions, and the practice commands, over the fighting suite's module (its fighters,
# doubles and duel world) with the anchors, the parameters and progress, and the bout's own
# doubles of the pad queue, banners, mode, pause, scene-script, window and view calls; whole
# bouts of the kit's two fighters set up from their files (over the real GPU device) replayed;
# and the benchmark of a bout frame with the real arena view and of the bout update alone, in a
# module of its own over the view suite's sources (the doubles those replace are weak).
set(arena_rounds_dir ${CMAKE_CURRENT_SOURCE_DIR})
set(arena_rounds_game_sources ${arena_fighting_game_sources})
list(FILTER arena_rounds_game_sources EXCLUDE REGEX
  "tests/arena/fighting/arena_fighting_entries\\.cc$")
list(APPEND arena_rounds_game_sources ${arena_rounds_dir}/arena/anchors.cc
  ${arena_rounds_dir}/arena/parameters.cc
  ${arena_rounds_dir}/arena/bout.cc
  ${arena_rounds_dir}/arena/round_reset.cc
  ${arena_rounds_dir}/arena/brain.cc
  ${arena_rounds_dir}/arena/brain_decisions.cc
  ${arena_rounds_dir}/arena/practice.cc
  ${arena_rounds_dir}/tests/arena/rounds/arena_rounds_doubles.cc
  ${arena_rounds_dir}/tests/arena/rounds/arena_rounds_entries.cc)

qel_add_test_module(qel_test_module_arena_rounds STUB_EXPORTS PARTS 4 SOURCES
  ${arena_rounds_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_arena_rounds_tests MODULE qel_test_module_arena_rounds SOURCES
  ${arena_rounds_dir}/tests/arena/rounds/arena_bout_test.cc
  ${arena_rounds_dir}/tests/arena/rounds/arena_round_reset_test.cc
  ${arena_rounds_dir}/tests/arena/rounds/arena_brain_test.cc
  ${arena_rounds_dir}/tests/arena/rounds/arena_brain_decisions_test.cc
  ${arena_rounds_dir}/tests/arena/rounds/arena_practice_test.cc
  ${arena_rounds_dir}/tests/arena/rounds/arena_bout_replay_test.cc
  ${arena_rounds_dir}/tests/arena/rounds/arena_kit_round_test.cc
  LIBS qel::testkit_arena qel::gpu qel::devices)
target_include_directories(game_arena_rounds_tests PRIVATE ${arena_rounds_dir})

# The benchmark's module: the same bout over the real arena view, the view suite's sources with
# the fighters' model routines in place of the fighting suite's weak doubles. The view suite is
# declared after this one, so the module and its benchmark are made once every suite is read.
function(arena_rounds_add_benchmark)
  set(sources ${arena_rounds_game_sources} ${arena_view_game_sources})
  list(FILTER sources EXCLUDE REGEX "tests/arena/view/arena_view_(doubles|entries)\\.cc$")
  list(APPEND sources ${arena_rounds_dir}/tests/arena/rounds/arena_bout_view_entries.cc)
  list(REMOVE_DUPLICATES sources)
  qel_add_test_module(qel_test_module_arena_bout_view STUB_EXPORTS PARTS 4 SOURCES
    ${sources} ${QEL_DISPATCH_SOURCES})
  qel_add_benchmark(bench_game_arena_rounds
    SOURCES ${arena_rounds_dir}/tests/arena/rounds/arena_rounds_bench.cc
    LIBS qel_testkit qel_game_native qel_test_module_arena_bout_view qel::testkit_arena qel::gpu
    qel_dispatch_map_reader qel::devices GTest::gtest)
  if(TARGET bench_game_arena_rounds)
    target_include_directories(bench_game_arena_rounds PRIVATE ${arena_rounds_dir})
    target_compile_definitions(bench_game_arena_rounds PRIVATE
      QEL_DISPATCH_MAP_FILE="${QEL_DISPATCH_MAP}" QEL_DISPATCH_STUB_NAMES="${QEL_DISPATCH_STUB_NAMES}"
      QEL_DISPATCH_DIGEST_GROUPS="${QEL_DISPATCH_DIGEST_GROUPS}")
  endif()
endfunction()
cmake_language(DEFER CALL arena_rounds_add_benchmark)
