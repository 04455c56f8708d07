# The sprite-task suite: sprite tasks with their children, kind setup, updates and destroys, their
# draw handlers, and sprite sheets with the screens' image uploads, in a translated test module
# with the task lists, the sprite drawer and the real GPU device behind it; doubles stand for the
# battle camera's registration, the battle object drawer and the model drawer, and the heap counts
# its blocks out and back by address. And its benchmark.
set(sprite_tasks_game_sources
  sprite/task.cc sprite/task_draw.cc sprite/sheet.cc
  sprite/record.cc sprite/resource.cc sprite/movement.cc sprite/pending.cc sprite/facing.cc
  sprite/script.cc sprite/queue.cc sprite/frame.cc sprite/draw.cc sprite/shadow.cc
  sprite/colour.cc
  models/images.cc dialogue/text_resources.cc
  hooks/sprite_parts.cc hooks/sprite_alternatives.cc hooks/transform_records.cc
  runtime/interrupts.cc runtime/loop.cc runtime/arithmetic.cc runtime/code_identity.cc
  runtime/not_yet_built.cc
  system/task.cc tests/sprite/tasks/counted_heap.cc system/events.cc system/console_printf.cc system/clib.cc
  system/gpu_queue.cc system/gpu_image.cc system/gpu_env.cc system/gpu_prim.cc
  system/gpu_vsync.cc system/gpu_util.cc
  system/geometry_vector.cc system/geometry_transform.cc system/geometry_matrix.cc
  system/geometry_light.cc
  gte/arithmetic.cc gte/commands.cc gte/transfers.cc
  tests/sprite/tasks/sprite_tasks_world.cc tests/shared/module/mode_dispatch_restart.cc tests/sprite/tasks/sprite_tasks_entries.cc)
list(TRANSFORM sprite_tasks_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_sprite_tasks STUB_EXPORTS PARTS 4 SOURCES
  ${sprite_tasks_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_sprite_tasks_tests MODULE qel_test_module_sprite_tasks SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sprite/tasks/sprite_tasks_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sprite/tasks/sprite_task_draw_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sprite/tasks/sprite_sheet_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sprite/tasks/sprite_tasks_run_test.cc
  LIBS qel::testkit_sprite qel::devices qel_testkit_lzss)
target_include_directories(game_sprite_tasks_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

qel_add_benchmark(bench_sprite_tasks
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/sprite/tasks/sprite_tasks_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_sprite_tasks qel::testkit_sprite qel::devices
    qel::core)
