# The arena fighters suite: the kit's fighter files set up and their trees drawn over the landed
# heap, model system, geometry library and GPU library, in one translated test module, with the
# scene graph's drawing and instances, the light rigs, and a scene on a kit stage with shadows
# from three camera modes; the pictures through the real GPU device against host transforms of
# the files' nodes and goldens; and the benchmark of the set-up and the drawing.
set(arena_fighters_dir ${CMAKE_CURRENT_SOURCE_DIR})
file(GLOB arena_fighters_game_sources CONFIGURE_DEPENDS ${arena_fighters_dir}/models/*.cc
  ${arena_fighters_dir}/gte/*.cc ${arena_fighters_dir}/system/geometry*.cc)
list(APPEND arena_fighters_game_sources
  ${arena_fighters_dir}/arena/nodes.cc ${arena_fighters_dir}/arena/anim_players.cc
  ${arena_fighters_dir}/arena/words.cc ${arena_fighters_dir}/arena/fighter_model.cc
  ${arena_fighters_dir}/arena/fighter_setup.cc ${arena_fighters_dir}/arena/node_drawing.cc
  ${arena_fighters_dir}/arena/mesh.cc
  ${arena_fighters_dir}/arena/light_rigs.cc ${arena_fighters_dir}/arena/stage.cc
  ${arena_fighters_dir}/arena/camera.cc ${arena_fighters_dir}/arena/measures.cc
  ${arena_fighters_dir}/runtime/loop.cc ${arena_fighters_dir}/runtime/arithmetic.cc
  ${arena_fighters_dir}/runtime/code_identity.cc ${arena_fighters_dir}/runtime/not_yet_built.cc
  ${arena_fighters_dir}/system/heap.cc ${arena_fighters_dir}/system/console_printf.cc
  ${arena_fighters_dir}/system/clib.cc ${arena_fighters_dir}/system/gpu_prim.cc
  ${arena_fighters_dir}/system/gpu_queue.cc ${arena_fighters_dir}/system/gpu_image.cc
  ${arena_fighters_dir}/system/gpu_util.cc
  ${arena_fighters_dir}/system/events.cc ${arena_fighters_dir}/runtime/interrupts.cc
  ${arena_fighters_dir}/hooks/saved_ranges.cc ${arena_fighters_dir}/hooks/wide_view.cc
  ${arena_fighters_dir}/hooks/transform_records.cc
  ${arena_fighters_dir}/tests/shared/module/mode_dispatch_restart.cc
  ${arena_fighters_dir}/tests/arena/fighters/arena_fighters_world.cc
  ${arena_fighters_dir}/tests/arena/fighters/arena_fighters_entries.cc)

qel_add_test_module(qel_test_module_arena_fighters STUB_EXPORTS PARTS 4 SOURCES
  ${arena_fighters_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_arena_fighters_tests MODULE qel_test_module_arena_fighters SOURCES
  ${arena_fighters_dir}/tests/arena/fighters/arena_fighters_test.cc
  ${arena_fighters_dir}/tests/arena/fighters/arena_node_drawing_test.cc
  ${arena_fighters_dir}/tests/arena/fighters/arena_light_rigs_test.cc
  ${arena_fighters_dir}/tests/arena/fighters/arena_scene_picture_test.cc
  ${arena_fighters_dir}/tests/gte/gte/gte_reference.cc
  LIBS qel::testkit_arena qel::testkit_battle qel::gpu qel::devices qel::gpu_reference
  qel::testkit_golden)
target_include_directories(game_arena_fighters_tests PRIVATE ${arena_fighters_dir})
target_compile_definitions(game_arena_fighters_tests PRIVATE
  QEL_ARENA_FIGHTERS_GOLDEN_DIR="${arena_fighters_dir}/tests/golden")

qel_add_benchmark(bench_game_arena_fighters
  SOURCES ${arena_fighters_dir}/tests/arena/fighters/arena_fighters_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_arena_fighters qel::testkit_arena qel::devices)
if(TARGET bench_game_arena_fighters)
  target_include_directories(bench_game_arena_fighters PRIVATE ${arena_fighters_dir})
endif()
