# The battle camera suite: the camera's modes, easing, angles, look-at and framing, its channels
# and camera sprites, the screen fades with their drawing and the screen quake, in one translated
# test module with the real geometry library, coprocessor, task lists, heap, effect pool, effect
# sprites and GPU library, recording doubles for the sprites' script tick and move; checked
# against host models written from the rules, and in pictures of frames run in the battle
# frame's order; and its benchmark.
set(battle_camera_dir ${CMAKE_CURRENT_SOURCE_DIR})
file(GLOB battle_camera_game_sources CONFIGURE_DEPENDS ${battle_camera_dir}/gte/*.cc
  ${battle_camera_dir}/system/geometry*.cc)
list(APPEND battle_camera_game_sources
  ${battle_camera_dir}/battle/scene/camera.cc ${battle_camera_dir}/battle/scene/camera_sprites.cc
  ${battle_camera_dir}/battle/scene/screen_fade.cc ${battle_camera_dir}/battle/scene/quake.cc
  ${battle_camera_dir}/battle/objects/effect_pool.cc
  ${battle_camera_dir}/battle/objects/effect_sprites.cc
  ${battle_camera_dir}/runtime/loop.cc ${battle_camera_dir}/runtime/arithmetic.cc
  ${battle_camera_dir}/runtime/code_identity.cc ${battle_camera_dir}/runtime/interrupts.cc
  ${battle_camera_dir}/system/heap.cc ${battle_camera_dir}/system/console_printf.cc
  ${battle_camera_dir}/system/clib.cc ${battle_camera_dir}/system/gpu_prim.cc
  ${battle_camera_dir}/system/gpu_util.cc ${battle_camera_dir}/system/events.cc
  ${battle_camera_dir}/system/gpu_image.cc ${battle_camera_dir}/system/gpu_queue.cc
  ${battle_camera_dir}/tests/shared/module/mode_dispatch_restart.cc
  ${battle_camera_dir}/system/task.cc
  ${battle_camera_dir}/tests/battle/camera/battle_camera_world.cc
  ${battle_camera_dir}/tests/battle/camera/battle_camera_entries.cc)

qel_add_test_module(qel_test_module_battle_camera STUB_EXPORTS PARTS 2 SOURCES
  ${battle_camera_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_camera_tests MODULE qel_test_module_battle_camera SOURCES
  ${battle_camera_dir}/tests/battle/camera/battle_camera_test.cc
  ${battle_camera_dir}/tests/battle/camera/battle_camera_effects_test.cc
  ${battle_camera_dir}/tests/battle/camera/battle_camera_model_test.cc ${battle_camera_dir}/tests/gte/gte/gte_reference.cc
  ${battle_camera_dir}/tests/battle/camera/battle_camera_picture_test.cc
  LIBS qel::testkit_battle qel_dispatch_map_reader qel::devices qel::gpu_reference
    qel::testkit_golden)
target_include_directories(game_battle_camera_tests PRIVATE ${battle_camera_dir})
target_compile_definitions(game_battle_camera_tests PRIVATE
  QEL_DISPATCH_MAP_FILE="${QEL_DISPATCH_MAP}" QEL_DISPATCH_STUB_NAMES="${QEL_DISPATCH_STUB_NAMES}"
  QEL_DISPATCH_DIGEST_GROUPS="${QEL_DISPATCH_DIGEST_GROUPS}"
  QEL_BATTLE_CAMERA_GOLDEN_DIR="${battle_camera_dir}/tests/golden")

qel_add_benchmark(bench_battle_camera SOURCES ${battle_camera_dir}/tests/battle/camera/battle_camera_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_battle_camera qel::testkit_battle)
if(TARGET bench_battle_camera)
  target_include_directories(bench_battle_camera PRIVATE ${battle_camera_dir})
endif()
