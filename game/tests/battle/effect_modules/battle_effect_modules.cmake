# The effect modules suite: the debris, held band, scrolling band, waving strips and screen
# tiles with the effect commands, in one translated test module with the real geometry library,
# coprocessor, GPU library, task lists, heap, trails and links, doubles for the draw matrix, the
# orientation, the camera's moves and the deferred frees; the modules made resident from the
# battle kit's synthetic images; a picture of them drawn by the GPU device against the reference
# rasteriser.
set(battle_effect_modules_dir ${CMAKE_CURRENT_SOURCE_DIR})
file(GLOB battle_effect_modules_sources CONFIGURE_DEPENDS
  ${battle_effect_modules_dir}/battle/effects/*.cc
  ${battle_effect_modules_dir}/gte/*.cc ${battle_effect_modules_dir}/system/geometry*.cc)
# The whole-screen effects and the debris command have a suite of their own.
list(FILTER battle_effect_modules_sources EXCLUDE REGEX
  "battle/effects/(shatter|burst|light_fade|debris_command)\\.cc$")
list(APPEND battle_effect_modules_sources
  ${battle_effect_modules_dir}/battle/sprites/motion.cc
  ${battle_effect_modules_dir}/battle/sprites/followers.cc
  ${battle_effect_modules_dir}/sprite/movement.cc
  ${battle_effect_modules_dir}/runtime/loop.cc ${battle_effect_modules_dir}/runtime/arithmetic.cc
  ${battle_effect_modules_dir}/runtime/code_identity.cc
  ${battle_effect_modules_dir}/runtime/interrupts.cc
  ${battle_effect_modules_dir}/system/heap.cc ${battle_effect_modules_dir}/system/console_printf.cc
  ${battle_effect_modules_dir}/system/clib.cc ${battle_effect_modules_dir}/system/gpu_prim.cc
  ${battle_effect_modules_dir}/system/gpu_util.cc ${battle_effect_modules_dir}/system/events.cc
  ${battle_effect_modules_dir}/system/gpu_image.cc ${battle_effect_modules_dir}/system/gpu_queue.cc
  ${battle_effect_modules_dir}/system/task.cc
  ${battle_effect_modules_dir}/tests/shared/module/mode_dispatch_restart.cc
  ${battle_effect_modules_dir}/tests/battle/effect_modules/battle_effect_modules_world.cc
  ${battle_effect_modules_dir}/tests/battle/effect_modules/battle_effect_modules_entries.cc)

qel_add_test_module(qel_test_module_battle_effect_modules STUB_EXPORTS SOURCES
  ${battle_effect_modules_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_effect_modules_tests MODULE qel_test_module_battle_effect_modules
  SOURCES ${battle_effect_modules_dir}/tests/battle/effect_modules/battle_effect_modules_test.cc
  LIBS qel::testkit_battle qel::devices qel::gpu_reference qel::testkit_golden)
target_include_directories(game_battle_effect_modules_tests PRIVATE ${battle_effect_modules_dir})
target_compile_definitions(game_battle_effect_modules_tests PRIVATE
  QEL_BATTLE_EFFECT_MODULES_GOLDEN_DIR="${battle_effect_modules_dir}/tests/golden")

qel_add_benchmark(bench_battle_effect_modules
  SOURCES ${battle_effect_modules_dir}/tests/battle/effect_modules/battle_effect_modules_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_battle_effect_modules)
if(TARGET bench_battle_effect_modules)
  target_include_directories(bench_battle_effect_modules PRIVATE ${battle_effect_modules_dir})
endif()
