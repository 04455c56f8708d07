# The arena scene effects suite: the sparkles, lines and bolts, the spark emitters and hit
# sparks, the ground particles and thrown cells, their drawing in the view's effects phase, the
# glow field and the sound voices, in one translated test module over the landed coprocessor,
# geometry library, GPU library, heap and stage floor (the fighters suite's game sources,
# declared before this file), the shape and rule tables' routines reached through the
# dispatchers on the kit's tables; the sound driver's effect calls logged by doubles; the
# drawing through the real GPU device against host projections and a golden; and the benchmark
# of a frame of effects and of a glow step.
set(arena_scene_effects_dir ${CMAKE_CURRENT_SOURCE_DIR})
set(arena_scene_effects_game_sources ${arena_fighters_game_sources})
list(FILTER arena_scene_effects_game_sources EXCLUDE REGEX "tests/arena/fighters/arena_fighters_entries\\.cc$")
list(APPEND arena_scene_effects_game_sources
  ${arena_scene_effects_dir}/arena/sparkles.cc ${arena_scene_effects_dir}/arena/sparks.cc
  ${arena_scene_effects_dir}/arena/hit_sparks.cc ${arena_scene_effects_dir}/arena/ground_effects.cc
  ${arena_scene_effects_dir}/arena/effects_drawing.cc ${arena_scene_effects_dir}/arena/glow.cc
  ${arena_scene_effects_dir}/arena/sound_voices.cc
  ${arena_scene_effects_dir}/tests/arena/scene_effects/arena_scene_effects_doubles.cc
  ${arena_scene_effects_dir}/tests/arena/scene_effects/arena_scene_effects_entries.cc)
list(REMOVE_DUPLICATES arena_scene_effects_game_sources)

qel_add_test_module(qel_test_module_arena_scene_effects STUB_EXPORTS PARTS 4 SOURCES
  ${arena_scene_effects_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_arena_scene_effects_tests MODULE qel_test_module_arena_scene_effects SOURCES
  ${arena_scene_effects_dir}/tests/arena/scene_effects/arena_sparkles_test.cc
  ${arena_scene_effects_dir}/tests/arena/scene_effects/arena_sparks_test.cc
  ${arena_scene_effects_dir}/tests/arena/scene_effects/arena_ground_effects_test.cc
  ${arena_scene_effects_dir}/tests/arena/scene_effects/arena_glow_test.cc
  ${arena_scene_effects_dir}/tests/arena/scene_effects/arena_sound_voices_test.cc
  ${arena_scene_effects_dir}/tests/arena/scene_effects/arena_effects_picture_test.cc
  ${arena_scene_effects_dir}/tests/gte/gte/gte_reference.cc
  LIBS qel::testkit_arena qel_dispatch_map_reader qel::devices qel::testkit_battle qel::gpu
  qel::gpu_reference qel::testkit_golden)
target_include_directories(game_arena_scene_effects_tests PRIVATE ${arena_scene_effects_dir})
target_compile_definitions(game_arena_scene_effects_tests PRIVATE
  QEL_DISPATCH_MAP_FILE="${QEL_DISPATCH_MAP}" QEL_DISPATCH_STUB_NAMES="${QEL_DISPATCH_STUB_NAMES}"
  QEL_DISPATCH_DIGEST_GROUPS="${QEL_DISPATCH_DIGEST_GROUPS}"
  QEL_ARENA_SCENE_EFFECTS_GOLDEN_DIR="${arena_scene_effects_dir}/tests/golden")

qel_add_benchmark(bench_game_arena_scene_effects
  SOURCES ${arena_scene_effects_dir}/tests/arena/scene_effects/arena_scene_effects_bench.cc
  ${arena_scene_effects_dir}/tests/gte/gte/gte_reference.cc
  LIBS qel_testkit qel_game_native qel_test_module_arena_scene_effects qel::testkit_arena
  qel_dispatch_map_reader qel::devices GTest::gtest)
if(TARGET bench_game_arena_scene_effects)
  target_include_directories(bench_game_arena_scene_effects PRIVATE ${arena_scene_effects_dir})
  target_compile_definitions(bench_game_arena_scene_effects PRIVATE
    QEL_DISPATCH_MAP_FILE="${QEL_DISPATCH_MAP}" QEL_DISPATCH_STUB_NAMES="${QEL_DISPATCH_STUB_NAMES}"
    QEL_DISPATCH_DIGEST_GROUPS="${QEL_DISPATCH_DIGEST_GROUPS}")
endif()
