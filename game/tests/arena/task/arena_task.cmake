# The arena task suite: the mode task's set-up to its first yield (files, sound, height grid,
# select data and roster, settings, emitters, textures and prepared packets, portrait slots) and
# the mode states' entry actions, in one translated test module over the landed heap, GPU library
# and LZSS unpacker with the disc, scene graph, menus and sound logged by doubles; the uploads
# through the real GPU device; and the benchmark of the set-up.
set(arena_task_dir ${CMAKE_CURRENT_SOURCE_DIR})
set(arena_task_game_sources
  arena/mode_task.cc arena/textures.cc arena/mode_states.cc arena/parameters.cc arena/words.cc
  arena/match_cycle.cc arena/select.cc arena/coroutine.cc gte/transfers.cc
  arena/hud.cc
  runtime/loop.cc runtime/arithmetic.cc runtime/interrupts.cc runtime/code_identity.cc
  system/console.cc system/console_printf.cc tests/shared/module/mode_dispatch_restart.cc
  system/heap.cc system/clib.cc system/gpu_prim.cc system/gpu_queue.cc system/gpu_image.cc
  system/gpu_util.cc system/events.cc
  dialogue/text_resources.cc
  tests/arena/task/arena_task_doubles.cc tests/arena/task/arena_task_entries.cc)
list(TRANSFORM arena_task_game_sources PREPEND ${arena_task_dir}/)

qel_add_test_module(qel_test_module_arena_task STUB_EXPORTS SOURCES ${arena_task_game_sources}
  ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_arena_task_tests MODULE qel_test_module_arena_task SOURCES
  ${arena_task_dir}/tests/arena/task/arena_task_test.cc
  LIBS qel::testkit_arena qel_dispatch_map_reader qel::devices qel::gpu qel::testkit_golden)
target_include_directories(game_arena_task_tests PRIVATE ${arena_task_dir})
target_compile_definitions(game_arena_task_tests PRIVATE
  QEL_ARENA_TASK_GOLDEN_DIR="${arena_task_dir}/tests/golden")

qel_add_benchmark(bench_game_arena_task
  SOURCES ${arena_task_dir}/tests/arena/task/arena_task_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_arena_task qel::testkit_arena
  qel_dispatch_map_reader qel::devices GTest::gtest)
if(TARGET bench_game_arena_task)
  target_include_directories(bench_game_arena_task PRIVATE ${arena_task_dir})
endif()
