# The sprite-command suite: the generic script commands (motion and gravity, colour, scale and
# orientation, variables, sound, children, points, models and image lists) run by the script
# machine of sprite tasks, in a translated test module with the task lists, the real model
# routines, the sound driver's effect start and the real GPU device behind it; doubles stand for
# the battle camera's registration, the battle object drawer, the battle's ground search and
# interpreter, and the wide view's reveals. And its benchmark.
file(GLOB sprite_commands_model_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/models/*.cc)
set(sprite_commands_game_sources
  sprite/generic_commands.cc sprite/points_models.cc
  sprite/task.cc sprite/task_draw.cc sprite/sheet.cc
  sprite/record.cc sprite/resource.cc sprite/movement.cc sprite/pending.cc sprite/facing.cc
  sprite/script.cc sprite/queue.cc sprite/frame.cc sprite/draw.cc sprite/shadow.cc
  sprite/colour.cc
  sound/effects.cc sound/voices.cc sound/wave_banks.cc sound/seq_instruments.cc
  dialogue/text_resources.cc
  hooks/sprite_parts.cc hooks/sprite_alternatives.cc hooks/transform_records.cc
  hooks/saved_ranges.cc hooks/wide_view.cc
  runtime/interrupts.cc runtime/loop.cc runtime/arithmetic.cc runtime/code_identity.cc
  runtime/not_yet_built.cc
  system/task.cc system/heap.cc system/events.cc system/console_printf.cc system/clib.cc
  system/gpu_queue.cc system/gpu_image.cc system/gpu_env.cc system/gpu_prim.cc
  system/gpu_vsync.cc system/gpu_util.cc
  system/geometry_vector.cc system/geometry_transform.cc system/geometry_matrix.cc
  system/geometry_light.cc
  gte/arithmetic.cc gte/commands.cc gte/transfers.cc
  tests/sprite/commands/sprite_commands_world.cc tests/shared/module/mode_dispatch_restart.cc tests/sprite/commands/sprite_commands_entries.cc)
list(TRANSFORM sprite_commands_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_sprite_commands STUB_EXPORTS PARTS 4 SOURCES
  ${sprite_commands_game_sources} ${sprite_commands_model_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_sprite_commands_tests MODULE qel_test_module_sprite_commands SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sprite/commands/sprite_commands_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sprite/commands/sprite_commands_run_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sprite/commands/sprite_points_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sprite/commands/sprite_models_test.cc
  LIBS qel::testkit_sprite qel::testkit_models qel::devices)
target_include_directories(game_sprite_commands_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

qel_add_benchmark(bench_sprite_commands
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/sprite/commands/sprite_commands_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_sprite_commands qel::testkit_sprite qel::devices
    qel::core)
