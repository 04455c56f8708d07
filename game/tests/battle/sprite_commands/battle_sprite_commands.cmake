# The battle sprite commands suite: the commands' interpreter and its motion, display, state,
# waiting, camera, sound and video-memory commands, in one translated test module with the
# battle interpreter, the motion routines, the sprite script and movement routines, the heap,
# task lists, geometry library and the GPU library with the model image lists over the real GPU
# device, and logging doubles for the sound driver, the camera's moves, the objects, animations
# and resources and the disc. And its benchmark.
set(battle_sprite_commands_dir ${CMAKE_CURRENT_SOURCE_DIR})
file(GLOB battle_sprite_commands_sources CONFIGURE_DEPENDS
  ${battle_sprite_commands_dir}/battle/sprites/commands*.cc
  ${battle_sprite_commands_dir}/battle/effects/*.cc
  ${battle_sprite_commands_dir}/gte/*.cc ${battle_sprite_commands_dir}/system/geometry*.cc)
# The whole-screen effects stand absent: their commands are stand-ins here.
list(FILTER battle_sprite_commands_sources EXCLUDE REGEX
  "battle/effects/(shatter|burst|light_fade|debris_command)\\.cc$")
list(APPEND battle_sprite_commands_sources
  ${battle_sprite_commands_dir}/tests/battle/sprite_commands/screen_effects_absent.cc)
list(APPEND battle_sprite_commands_sources
  ${battle_sprite_commands_dir}/battle/sprites/interpreter.cc
  ${battle_sprite_commands_dir}/battle/sprites/motion.cc
  ${battle_sprite_commands_dir}/sprite/script.cc ${battle_sprite_commands_dir}/sprite/movement.cc
  ${battle_sprite_commands_dir}/sprite/record.cc
  ${battle_sprite_commands_dir}/runtime/loop.cc ${battle_sprite_commands_dir}/runtime/arithmetic.cc
  ${battle_sprite_commands_dir}/runtime/code_identity.cc
  ${battle_sprite_commands_dir}/runtime/interrupts.cc
  ${battle_sprite_commands_dir}/runtime/not_yet_built.cc
  ${battle_sprite_commands_dir}/system/heap.cc ${battle_sprite_commands_dir}/system/console_printf.cc
  ${battle_sprite_commands_dir}/system/clib.cc ${battle_sprite_commands_dir}/system/gpu_util.cc
  ${battle_sprite_commands_dir}/system/gpu_image.cc ${battle_sprite_commands_dir}/system/gpu_queue.cc
  ${battle_sprite_commands_dir}/system/gpu_prim.cc ${battle_sprite_commands_dir}/models/images.cc
  ${battle_sprite_commands_dir}/system/events.cc ${battle_sprite_commands_dir}/system/task.cc
  ${battle_sprite_commands_dir}/tests/shared/module/mode_dispatch_restart.cc
  ${battle_sprite_commands_dir}/tests/battle/sprite_commands/battle_sprite_commands_world.cc
  ${battle_sprite_commands_dir}/tests/battle/sprite_commands/battle_sprite_commands_entries.cc)

qel_add_test_module(qel_test_module_battle_sprite_commands STUB_EXPORTS SOURCES
  ${battle_sprite_commands_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_sprite_commands_tests MODULE qel_test_module_battle_sprite_commands
  SOURCES ${battle_sprite_commands_dir}/tests/battle/sprite_commands/battle_sprite_commands_test.cc
  LIBS qel::testkit_battle qel::testkit_sprite qel::devices)
target_include_directories(game_battle_sprite_commands_tests PRIVATE ${battle_sprite_commands_dir})

qel_add_benchmark(bench_battle_sprite_commands
  SOURCES ${battle_sprite_commands_dir}/tests/battle/sprite_commands/battle_sprite_commands_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_battle_sprite_commands qel::testkit_battle
    qel::devices)
if(TARGET bench_battle_sprite_commands)
  target_include_directories(bench_battle_sprite_commands PRIVATE ${battle_sprite_commands_dir}
    ${battle_sprite_commands_dir})
endif()
