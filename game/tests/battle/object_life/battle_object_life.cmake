# The battle object life suite: objects created from their files and freed with their children
# and shared tables, the effect script machine and its commands 1 to 117, in one translated test
# module with the real model machinery, ground queries, geometry, heap, GPU library and offset
# tables, the camera channels, and doubles doing what the battle frame, the camera mode, the CD
# file calls, the sound bank id, the sound fade, the results window, the sound
# driver's bank list and the sprite resources promise; checked against host models written
# from the rules.
set(battle_object_life_dir ${CMAKE_CURRENT_SOURCE_DIR})
file(GLOB battle_object_life_game_sources CONFIGURE_DEPENDS
  ${battle_object_life_dir}/battle/objects/*.cc ${battle_object_life_dir}/models/*.cc
  ${battle_object_life_dir}/gte/*.cc ${battle_object_life_dir}/system/geometry*.cc)
list(FILTER battle_object_life_game_sources EXCLUDE REGEX "models/images\\.cc$")
list(APPEND battle_object_life_game_sources
  ${battle_object_life_dir}/battle/scene/ground.cc ${battle_object_life_dir}/battle/scene/camera_sprites.cc
  ${battle_object_life_dir}/battle/plane_height.cc
  ${battle_object_life_dir}/dialogue/text_resources.cc
  ${battle_object_life_dir}/runtime/loop.cc ${battle_object_life_dir}/runtime/arithmetic.cc
  ${battle_object_life_dir}/runtime/code_identity.cc ${battle_object_life_dir}/runtime/not_yet_built.cc
  ${battle_object_life_dir}/runtime/interrupts.cc
  ${battle_object_life_dir}/system/heap.cc ${battle_object_life_dir}/system/console_printf.cc
  ${battle_object_life_dir}/system/clib.cc ${battle_object_life_dir}/system/gpu_prim.cc
  ${battle_object_life_dir}/system/gpu_queue.cc ${battle_object_life_dir}/system/gpu_image.cc
  ${battle_object_life_dir}/system/gpu_util.cc ${battle_object_life_dir}/system/events.cc
  ${battle_object_life_dir}/system/task.cc
  ${battle_object_life_dir}/hooks/saved_ranges.cc ${battle_object_life_dir}/hooks/wide_view.cc
  ${battle_object_life_dir}/hooks/transform_records.cc
  ${battle_object_life_dir}/sprite/movement.cc ${battle_object_life_dir}/sprite/colour.cc
  ${battle_object_life_dir}/tests/shared/module/mode_dispatch_restart.cc
  ${battle_object_life_dir}/tests/battle/object_life/battle_object_life_world.cc
  ${battle_object_life_dir}/tests/battle/object_life/battle_object_life_entries.cc)

qel_add_test_module(qel_test_module_battle_object_life STUB_EXPORTS PARTS 4 SOURCES
  ${battle_object_life_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_object_life_tests MODULE qel_test_module_battle_object_life SOURCES
  ${battle_object_life_dir}/tests/battle/object_life/battle_object_life_test.cc
  ${battle_object_life_dir}/tests/battle/object_life/battle_effect_machine_test.cc
  ${battle_object_life_dir}/tests/battle/object_life/battle_effect_commands_test.cc
  ${battle_object_life_dir}/tests/battle/object_life/battle_effect_late_commands_test.cc
  ${battle_object_life_dir}/tests/battle/object_life/battle_object_scene_test.cc
  LIBS qel::testkit_models qel::testkit_battle qel::testkit_gear_model qel::gpu qel::devices)
target_include_directories(game_battle_object_life_tests PRIVATE ${battle_object_life_dir})

qel_add_benchmark(bench_battle_object_life SOURCES ${battle_object_life_dir}/tests/battle/object_life/battle_object_life_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_battle_object_life qel::testkit_models
    qel::testkit_battle qel::testkit_gear_model qel::gpu qel::devices)
if(TARGET bench_battle_object_life)
  target_include_directories(bench_battle_object_life PRIVATE ${battle_object_life_dir})
endif()
