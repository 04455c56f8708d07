# The arena stage suite: the vector measures, the stage floor (heights, cells, the boundary,
# the row spans, the fighters' shadows) and the arena camera on the kit's height grids, in a translated test module
# over the landed coprocessor, geometry library, model system and heap (the fighters suite's
# game sources, declared before this file); the measures against a host model of their wrapping
# and the console's table root on random pairs.
set(arena_stage_dir ${CMAKE_CURRENT_SOURCE_DIR})
set(arena_stage_game_sources ${arena_fighters_game_sources})
list(FILTER arena_stage_game_sources EXCLUDE REGEX "tests/arena/fighters/arena_fighters_entries\\.cc$")
list(APPEND arena_stage_game_sources
  ${arena_stage_dir}/arena/measures.cc ${arena_stage_dir}/arena/stage.cc
  ${arena_stage_dir}/arena/camera.cc
  ${arena_stage_dir}/tests/arena/stage/arena_stage_entries.cc)
list(REMOVE_DUPLICATES arena_stage_game_sources)

qel_add_test_module(qel_test_module_arena_stage STUB_EXPORTS PARTS 4 SOURCES
  ${arena_stage_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_arena_stage_tests MODULE qel_test_module_arena_stage SOURCES
  ${arena_stage_dir}/tests/arena/stage/arena_measures_test.cc
  ${arena_stage_dir}/tests/arena/stage/arena_floor_test.cc
  ${arena_stage_dir}/tests/arena/stage/arena_camera_test.cc
  ${arena_stage_dir}/tests/gte/gte/gte_reference.cc
  LIBS qel::testkit_arena)
target_include_directories(game_arena_stage_tests PRIVATE ${arena_stage_dir})

qel_add_benchmark(bench_game_arena_stage SOURCES ${arena_stage_dir}/tests/arena/stage/arena_stage_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_arena_stage qel::testkit_arena)
if(TARGET bench_game_arena_stage)
  target_include_directories(bench_game_arena_stage PRIVATE ${arena_stage_dir})
endif()
