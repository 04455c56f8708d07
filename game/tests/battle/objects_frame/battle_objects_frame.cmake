# The battle objects' frame suite: the selected object kept clear, the object update with its
# animation track, the nine animation events, the camera channels and the attached objects, in
# one translated test module with the real geometry library and coprocessor and doubles for
# the routines of the objects' and sprites' subsystems; the camera channels checked against a
# host model written from the rules; and the benchmark of one frame's object update.
set(objects_frame_dir ${CMAKE_CURRENT_SOURCE_DIR})
file(GLOB objects_frame_game_sources CONFIGURE_DEPENDS ${objects_frame_dir}/gte/*.cc
  ${objects_frame_dir}/system/geometry*.cc)
list(APPEND objects_frame_game_sources
  ${objects_frame_dir}/battle/clearance.cc ${objects_frame_dir}/battle/object_update.cc
  ${objects_frame_dir}/battle/animation_events.cc ${objects_frame_dir}/battle/camera_channels.cc
  ${objects_frame_dir}/battle/attached_objects.cc ${objects_frame_dir}/battle/stage_steps.cc
  ${objects_frame_dir}/battle/frame_utilities.cc
  ${objects_frame_dir}/runtime/loop.cc ${objects_frame_dir}/runtime/arithmetic.cc
  ${objects_frame_dir}/runtime/code_identity.cc ${objects_frame_dir}/runtime/interrupts.cc
  ${objects_frame_dir}/system/gpu_util.cc
  ${objects_frame_dir}/tests/battle/objects_frame/battle_objects_frame_doubles.cc
  ${objects_frame_dir}/tests/battle/objects_frame/battle_objects_frame_entries.cc)

qel_add_test_module(qel_test_module_battle_objects_frame STUB_EXPORTS PARTS 1 SOURCES
  ${objects_frame_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_objects_frame_tests MODULE qel_test_module_battle_objects_frame
  SOURCES ${objects_frame_dir}/tests/battle/objects_frame/battle_objects_frame_test.cc
  ${objects_frame_dir}/tests/battle/objects_frame/battle_camera_channels_test.cc
  LIBS qel::core)
target_include_directories(game_battle_objects_frame_tests PRIVATE ${objects_frame_dir})
target_compile_definitions(game_battle_objects_frame_tests PRIVATE
  QEL_OBJECTS_FRAME_GOLDEN_DIR="${objects_frame_dir}/tests/golden")

qel_add_benchmark(bench_battle_objects_frame SOURCES
  ${objects_frame_dir}/tests/battle/objects_frame/battle_objects_frame_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_battle_objects_frame qel::core)
if(TARGET bench_battle_objects_frame)
  target_include_directories(bench_battle_objects_frame PRIVATE ${objects_frame_dir})
endif()
