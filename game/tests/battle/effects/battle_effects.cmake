# The battle effects suite: the trail with its curve, the streak and parent-line draws, the orbit
# and the link, in one translated test module with the real geometry library, coprocessor, GPU
# library, task lists, heap, anchor points and default destroys, doubles for the sprite script
# tick and the sprite draw matrix; the trails checked over many frames against a host model, and
# in a picture of the effects drawn by the GPU device against the reference rasteriser.
set(battle_effects_dir ${CMAKE_CURRENT_SOURCE_DIR})
file(GLOB battle_effects_game_sources CONFIGURE_DEPENDS ${battle_effects_dir}/battle/effects/*.cc
  ${battle_effects_dir}/gte/*.cc ${battle_effects_dir}/system/geometry*.cc)
# The effect modules and the effect commands have a suite of their own.
list(FILTER battle_effects_game_sources EXCLUDE REGEX
  "battle/effects/(commands|modules|hold|scroll|spin|tiles|debris)\\.cc$")
# The whole-screen effects and the debris command have a suite of their own.
list(FILTER battle_effects_game_sources EXCLUDE REGEX
  "battle/effects/(shatter|burst|light_fade|debris_command)\\.cc$")
list(APPEND battle_effects_game_sources
  ${battle_effects_dir}/battle/sprites/motion.cc ${battle_effects_dir}/battle/sprites/followers.cc
  ${battle_effects_dir}/sprite/movement.cc
  ${battle_effects_dir}/runtime/loop.cc ${battle_effects_dir}/runtime/arithmetic.cc
  ${battle_effects_dir}/runtime/code_identity.cc ${battle_effects_dir}/runtime/interrupts.cc
  ${battle_effects_dir}/system/heap.cc ${battle_effects_dir}/system/console_printf.cc
  ${battle_effects_dir}/system/clib.cc ${battle_effects_dir}/system/gpu_prim.cc
  ${battle_effects_dir}/system/gpu_util.cc ${battle_effects_dir}/system/events.cc
  ${battle_effects_dir}/system/gpu_image.cc ${battle_effects_dir}/system/gpu_queue.cc
  ${battle_effects_dir}/system/task.cc
  ${battle_effects_dir}/tests/shared/module/mode_dispatch_restart.cc
  ${battle_effects_dir}/tests/battle/effects/battle_effects_world.cc
  ${battle_effects_dir}/tests/battle/effects/battle_effects_entries.cc)

qel_add_test_module(qel_test_module_battle_effects STUB_EXPORTS SOURCES
  ${battle_effects_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_effects_tests MODULE qel_test_module_battle_effects SOURCES
  ${battle_effects_dir}/tests/battle/effects/battle_effects_test.cc
  ${battle_effects_dir}/tests/battle/effects/battle_effects_model_test.cc
  ${battle_effects_dir}/tests/gte/gte/gte_reference.cc
  ${battle_effects_dir}/tests/battle/effects/battle_effects_picture_test.cc
  LIBS qel::testkit_battle qel::devices qel::gpu_reference qel::testkit_golden)
target_include_directories(game_battle_effects_tests PRIVATE ${battle_effects_dir})
target_compile_definitions(game_battle_effects_tests PRIVATE
  QEL_BATTLE_EFFECTS_GOLDEN_DIR="${battle_effects_dir}/tests/golden")

qel_add_benchmark(bench_battle_effects SOURCES ${battle_effects_dir}/tests/battle/effects/battle_effects_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_battle_effects qel::testkit_battle)
if(TARGET bench_battle_effects)
  target_include_directories(bench_battle_effects PRIVATE ${battle_effects_dir})
endif()
