# The arena view suite: the frame's drawing (the HUD or move information, the banner, the
# fighters lit, the positional sound, the effects, the stage with its walls, shadows, visible
# fan and ground packets, the widened view's reveals), the ground routines, the mesh routines and
# the shadow instances, in one translated test module over the landed scene graph, coprocessor,
# geometry library, model system, effects, HUD and heap (the fighters suite's game sources,
# declared before this file); the menu overlay and the sound driver logged by doubles; a kit bout
# frame through the real GPU device against a host rasterisation of the ground's triangles and
# goldens; and the benchmark of a bout frame and of the ground pass.
set(arena_view_dir ${CMAKE_CURRENT_SOURCE_DIR})
set(arena_view_game_sources ${arena_fighters_game_sources})
list(FILTER arena_view_game_sources EXCLUDE REGEX "tests/arena/fighters/arena_fighters_entries\\.cc$")
list(APPEND arena_view_game_sources
  ${arena_view_dir}/arena/view.cc ${arena_view_dir}/arena/stage_drawing.cc
  ${arena_view_dir}/arena/ground_packets.cc ${arena_view_dir}/arena/mesh.cc
  ${arena_view_dir}/arena/display.cc ${arena_view_dir}/arena/hud.cc
  ${arena_view_dir}/arena/move_info.cc ${arena_view_dir}/arena/text.cc
  ${arena_view_dir}/arena/fixed_tables.cc
  ${arena_view_dir}/arena/sparkles.cc ${arena_view_dir}/arena/sparks.cc
  ${arena_view_dir}/arena/hit_sparks.cc ${arena_view_dir}/arena/ground_effects.cc
  ${arena_view_dir}/arena/effects_drawing.cc ${arena_view_dir}/arena/sound_voices.cc
  ${arena_view_dir}/hooks/panorama.cc
  ${arena_view_dir}/tests/arena/view/arena_view_doubles.cc
  ${arena_view_dir}/tests/arena/view/arena_view_entries.cc)
list(REMOVE_DUPLICATES arena_view_game_sources)

qel_add_test_module(qel_test_module_arena_view STUB_EXPORTS PARTS 4 SOURCES
  ${arena_view_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_arena_view_tests MODULE qel_test_module_arena_view SOURCES
  ${arena_view_dir}/tests/arena/view/arena_mesh_test.cc
  ${arena_view_dir}/tests/arena/view/arena_ground_packets_test.cc
  ${arena_view_dir}/tests/arena/view/arena_stage_drawing_test.cc
  ${arena_view_dir}/tests/arena/view/arena_view_test.cc
  ${arena_view_dir}/tests/arena/view/arena_view_picture_test.cc
  ${arena_view_dir}/tests/gte/gte/gte_reference.cc
  LIBS qel::testkit_arena qel::testkit_battle qel::gpu qel::devices qel::gpu_reference
  qel::testkit_golden)
target_include_directories(game_arena_view_tests PRIVATE ${arena_view_dir})
target_compile_definitions(game_arena_view_tests PRIVATE
  QEL_ARENA_VIEW_GOLDEN_DIR="${arena_view_dir}/tests/golden")

qel_add_benchmark(bench_game_arena_view
  SOURCES ${arena_view_dir}/tests/arena/view/arena_view_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_arena_view qel::testkit_arena qel::devices)
if(TARGET bench_game_arena_view)
  target_include_directories(bench_game_arena_view PRIVATE ${arena_view_dir})
endif()
