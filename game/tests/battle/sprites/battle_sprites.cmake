# The battle sprites suite: the sprite tasks, the battle interpreter with its opcodes, the motion
# routines and the watches, in one translated test module with the real sprite script tick and
# movement, task lists, heap and geometry library, and logging doubles for the sprite frames and
# animations, the generic and battle sprite commands, the scene ground and the screen effects.
set(battle_sprites_dir ${CMAKE_CURRENT_SOURCE_DIR})
file(GLOB battle_sprites_game_sources CONFIGURE_DEPENDS ${battle_sprites_dir}/battle/sprites/*.cc
  ${battle_sprites_dir}/gte/*.cc ${battle_sprites_dir}/system/geometry*.cc)
# The battle sprite commands, the approach walks, settling, slot sprites and followers have
# suites of their own; here doubles stand for them.
list(FILTER battle_sprites_game_sources EXCLUDE REGEX
  "battle/sprites/(commands[^/]*|approach|settling|slot_sprites|followers)\\.cc$")
list(APPEND battle_sprites_game_sources
  ${battle_sprites_dir}/sprite/script.cc ${battle_sprites_dir}/sprite/movement.cc
  ${battle_sprites_dir}/runtime/loop.cc ${battle_sprites_dir}/runtime/arithmetic.cc
  ${battle_sprites_dir}/runtime/code_identity.cc ${battle_sprites_dir}/runtime/interrupts.cc
  ${battle_sprites_dir}/system/heap.cc ${battle_sprites_dir}/system/console_printf.cc
  ${battle_sprites_dir}/system/clib.cc ${battle_sprites_dir}/system/gpu_util.cc
  ${battle_sprites_dir}/system/events.cc ${battle_sprites_dir}/system/task.cc
  ${battle_sprites_dir}/tests/shared/module/mode_dispatch_restart.cc
  ${battle_sprites_dir}/tests/battle/sprites/battle_sprites_world.cc
  ${battle_sprites_dir}/tests/battle/sprites/battle_sprites_entries.cc)

qel_add_test_module(qel_test_module_battle_sprites STUB_EXPORTS SOURCES
  ${battle_sprites_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_sprites_tests MODULE qel_test_module_battle_sprites SOURCES
  ${battle_sprites_dir}/tests/battle/sprites/battle_sprites_test.cc
  ${battle_sprites_dir}/tests/battle/sprites/battle_sprites_motion_test.cc
  ${battle_sprites_dir}/tests/battle/sprites/battle_sprites_task_test.cc
  LIBS qel::testkit_battle qel::testkit_sprite)
target_include_directories(game_battle_sprites_tests PRIVATE ${battle_sprites_dir})

qel_add_benchmark(bench_battle_sprites SOURCES ${battle_sprites_dir}/tests/battle/sprites/battle_sprites_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_battle_sprites qel::testkit_battle)
if(TARGET bench_battle_sprites)
  target_include_directories(bench_battle_sprites PRIVATE ${battle_sprites_dir})
endif()
