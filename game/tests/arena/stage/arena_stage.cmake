# The arena stage suite: the vector measures in a translated test module over the landed
# coprocessor and geometry library, checked against a host model of their wrapping and the
# console's table root on random pairs.
set(arena_stage_dir ${CMAKE_CURRENT_SOURCE_DIR})
file(GLOB arena_stage_game_sources CONFIGURE_DEPENDS ${arena_stage_dir}/gte/*.cc
  ${arena_stage_dir}/system/geometry*.cc)
list(APPEND arena_stage_game_sources
  ${arena_stage_dir}/arena/measures.cc ${arena_stage_dir}/runtime/arithmetic.cc
  ${arena_stage_dir}/tests/arena/stage/arena_stage_entries.cc)

qel_add_test_module(qel_test_module_arena_stage STUB_EXPORTS SOURCES ${arena_stage_game_sources})

qel_add_module_test(game_arena_stage_tests MODULE qel_test_module_arena_stage SOURCES
  ${arena_stage_dir}/tests/arena/stage/arena_measures_test.cc
  ${arena_stage_dir}/tests/gte/gte/gte_reference.cc)
target_include_directories(game_arena_stage_tests PRIVATE ${arena_stage_dir})
