# The screen effects suite: the screen shatter, the screen burst, the model debris and the light
# fade, in one translated test module with the real geometry library, coprocessor, GPU library,
# vertical-blank wait, task lists, heap, debris module task, image animations and stage lights,
# doubles for the deferred frees and the TMD packet routines; the GPU imports answered by the
# real GPU device; checked against host models written from the rules, and in pictures the
# device draws against the reference rasteriser. And its benchmark.
set(battle_shatter_dir ${CMAKE_CURRENT_SOURCE_DIR})
file(GLOB battle_shatter_geometry_sources CONFIGURE_DEPENDS ${battle_shatter_dir}/gte/*.cc
  ${battle_shatter_dir}/system/geometry*.cc)
set(battle_shatter_game_sources
  battle/effects/shatter.cc battle/effects/burst.cc battle/effects/burst_sheet.cc
  battle/effects/light_fade.cc
  battle/effects/debris_command.cc battle/effects/debris.cc battle/effects/modules.cc
  battle/stage/lights.cc battle/objects/color_fades.cc battle/objects/image_anims.cc
  sprite/colour.cc sprite/movement.cc
  runtime/loop.cc runtime/arithmetic.cc runtime/code_identity.cc runtime/interrupts.cc
  system/heap.cc system/console_printf.cc system/clib.cc system/gpu_prim.cc system/gpu_util.cc
  system/events.cc system/gpu_image.cc system/gpu_queue.cc system/gpu_env.cc system/gpu_vsync.cc
  system/task.cc
  tests/shared/module/mode_dispatch_restart.cc tests/battle/shatter/battle_shatter_world.cc tests/battle/shatter/battle_shatter_entries.cc)
list(TRANSFORM battle_shatter_game_sources PREPEND ${battle_shatter_dir}/)

qel_add_test_module(qel_test_module_battle_shatter STUB_EXPORTS PARTS 2 SOURCES
  ${battle_shatter_game_sources} ${battle_shatter_geometry_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_shatter_tests MODULE qel_test_module_battle_shatter SOURCES
  ${battle_shatter_dir}/tests/battle/shatter/battle_shatter_test.cc
  ${battle_shatter_dir}/tests/battle/shatter/battle_burst_test.cc
  ${battle_shatter_dir}/tests/battle/shatter/battle_light_fade_test.cc
  LIBS qel::testkit_battle qel::devices qel::gpu_reference qel::testkit_golden)
target_include_directories(game_battle_shatter_tests PRIVATE ${battle_shatter_dir})
target_compile_definitions(game_battle_shatter_tests PRIVATE
  QEL_BATTLE_SHATTER_GOLDEN_DIR="${battle_shatter_dir}/tests/golden")

qel_add_benchmark(bench_battle_shatter SOURCES ${battle_shatter_dir}/tests/battle/shatter/battle_shatter_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_battle_shatter qel::testkit_battle qel::devices)
if(TARGET bench_battle_shatter)
  target_include_directories(bench_battle_shatter PRIVATE ${battle_shatter_dir})
endif()
