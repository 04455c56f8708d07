# The battle objects suite: model tables and hierarchies over the model kit's groups, posing,
# textured surfaces, TMD objects drawn through the geometry coprocessor and the real GPU
# device, the effect pool and the part tweens, in one translated test module with the real
# models, geometry library, heap and GPU library, checked against host models written from the
# rules; and its benchmark.
set(battle_objects_dir ${CMAKE_CURRENT_SOURCE_DIR})
file(GLOB battle_objects_game_sources CONFIGURE_DEPENDS ${battle_objects_dir}/battle/objects/*.cc
  ${battle_objects_dir}/models/*.cc ${battle_objects_dir}/gte/*.cc
  ${battle_objects_dir}/system/geometry*.cc ${battle_objects_dir}/battle/scene/ground.cc)
# The objects' lives and effect scripts have a suite of their own.
list(FILTER battle_objects_game_sources EXCLUDE REGEX
  "battle/objects/(lifecycle|object_files|effect_machine|effect_commands|effect_motion_commands|effect_stage_commands)\\.cc$")
list(APPEND battle_objects_game_sources
  ${battle_objects_dir}/runtime/loop.cc ${battle_objects_dir}/runtime/arithmetic.cc
  ${battle_objects_dir}/runtime/code_identity.cc ${battle_objects_dir}/runtime/not_yet_built.cc
  ${battle_objects_dir}/runtime/interrupts.cc
  ${battle_objects_dir}/system/heap.cc ${battle_objects_dir}/system/console_printf.cc
  ${battle_objects_dir}/system/clib.cc ${battle_objects_dir}/system/gpu_prim.cc
  ${battle_objects_dir}/system/gpu_queue.cc ${battle_objects_dir}/system/gpu_image.cc
  ${battle_objects_dir}/system/gpu_util.cc ${battle_objects_dir}/system/events.cc
  ${battle_objects_dir}/hooks/saved_ranges.cc ${battle_objects_dir}/hooks/wide_view.cc
  ${battle_objects_dir}/hooks/transform_records.cc
  ${battle_objects_dir}/tests/shared/module/mode_dispatch_restart.cc
  ${battle_objects_dir}/tests/battle/objects/battle_objects_world.cc
  ${battle_objects_dir}/battle/plane_height.cc ${battle_objects_dir}/sprite/movement.cc
  ${battle_objects_dir}/sprite/colour.cc ${battle_objects_dir}/system/task.cc
  ${battle_objects_dir}/tests/battle/objects/battle_objects_entries.cc
  ${battle_objects_dir}/tests/battle/objects/battle_objects_services_entries.cc)

qel_add_test_module(qel_test_module_battle_objects STUB_EXPORTS PARTS 4 SOURCES
  ${battle_objects_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_objects_tests MODULE qel_test_module_battle_objects SOURCES
  ${battle_objects_dir}/tests/battle/objects/battle_objects_models_test.cc
  ${battle_objects_dir}/tests/battle/objects/battle_objects_tweens_test.cc
  ${battle_objects_dir}/tests/battle/objects/battle_objects_surfaces_test.cc
  ${battle_objects_dir}/tests/battle/objects/battle_objects_tmd_test.cc
  ${battle_objects_dir}/tests/battle/objects/battle_objects_run_test.cc
  ${battle_objects_dir}/tests/battle/objects/battle_objects_ground_test.cc
  ${battle_objects_dir}/tests/battle/objects/battle_objects_animation_test.cc
  ${battle_objects_dir}/tests/battle/objects/battle_objects_effects_test.cc
  ${battle_objects_dir}/tests/gte/gte/gte_reference.cc
  LIBS qel::testkit_models qel::testkit_battle qel::gpu qel::devices)
target_include_directories(game_battle_objects_tests PRIVATE ${battle_objects_dir})

qel_add_benchmark(bench_battle_objects SOURCES ${battle_objects_dir}/tests/battle/objects/battle_objects_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_battle_objects qel::testkit_models
    qel::testkit_battle)
if(TARGET bench_battle_objects)
  target_include_directories(bench_battle_objects PRIVATE ${battle_objects_dir})
endif()
