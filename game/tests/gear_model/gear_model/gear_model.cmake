# The gear model suites: actors made from the kit's script and model files, their node
# hierarchies and references, the effect script's entry calls, run cycle and control
# instructions, in one translated test module with doubles of the battle objects' services and
# the sound driver's effect banks, where a marker stands in for the script commands so the
# control flow is seen on its own; the script commands and node tweens in a second module with
# doubles of the battle objects' tweens, animations and poses and of the sound driver's fades;
# the frame (step and draw, cloth, trails, end to end through the GPU device) in a third; and
# their benchmarks.
set(gear_model_dir ${CMAKE_CURRENT_SOURCE_DIR})
file(GLOB gear_model_game_sources CONFIGURE_DEPENDS ${gear_model_dir}/gear_model/*.cc
  ${gear_model_dir}/models/*.cc ${gear_model_dir}/gte/*.cc ${gear_model_dir}/system/geometry*.cc)
set(gear_model_command_sources ${gear_model_game_sources})
list(FILTER gear_model_game_sources EXCLUDE REGEX "gear_model/([a-z_]+_)?commands\\.cc$")
set(gear_model_support_sources
  ${gear_model_dir}/runtime/loop.cc ${gear_model_dir}/runtime/arithmetic.cc
  ${gear_model_dir}/runtime/code_identity.cc ${gear_model_dir}/runtime/not_yet_built.cc
  ${gear_model_dir}/system/heap.cc ${gear_model_dir}/system/console_printf.cc
  ${gear_model_dir}/system/clib.cc ${gear_model_dir}/system/gpu_prim.cc
  ${gear_model_dir}/system/gpu_queue.cc ${gear_model_dir}/system/gpu_image.cc
  ${gear_model_dir}/system/gpu_util.cc
  ${gear_model_dir}/system/events.cc ${gear_model_dir}/runtime/interrupts.cc
  ${gear_model_dir}/dialogue/text_resources.cc
  ${gear_model_dir}/hooks/saved_ranges.cc ${gear_model_dir}/hooks/wide_view.cc
  ${gear_model_dir}/hooks/transform_records.cc
  ${gear_model_dir}/tests/shared/module/mode_dispatch_restart.cc ${gear_model_dir}/tests/gear_model/gear_model/gear_model_world.cc
  ${gear_model_dir}/tests/gear_model/gear_model/gear_model_entries.cc ${gear_model_dir}/tests/gear_model/gear_model/battle_objects_absent.cc)

qel_add_test_module(qel_test_module_gear_model STUB_EXPORTS PARTS 4 SOURCES
  ${gear_model_game_sources} ${gear_model_support_sources}
  ${gear_model_dir}/tests/gear_model/gear_model/gear_model_command_marker.cc ${QEL_DISPATCH_SOURCES})

qel_add_test_module(qel_test_module_gear_model_commands STUB_EXPORTS PARTS 4 SOURCES
  ${gear_model_command_sources} ${gear_model_support_sources}
  ${gear_model_dir}/tests/gear_model/gear_model/gear_model_command_doubles.cc ${QEL_DISPATCH_SOURCES})

# The frame (step and draw, cloth surfaces, trails) with doubles of the battle objects' poses,
# tween stepping, image animations and particle pool.
qel_add_test_module(qel_test_module_gear_model_frames STUB_EXPORTS PARTS 4 SOURCES
  ${gear_model_game_sources} ${gear_model_support_sources}
  ${gear_model_dir}/tests/gear_model/gear_model/gear_model_command_marker.cc
  ${gear_model_dir}/tests/gear_model/gear_model/gear_model_frame_doubles.cc ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_gear_model_frame_tests MODULE qel_test_module_gear_model_frames SOURCES
  ${gear_model_dir}/tests/gear_model/gear_model/gear_model_frame_test.cc ${gear_model_dir}/tests/gear_model/gear_model/gear_model_cloth_test.cc
  ${gear_model_dir}/tests/gear_model/gear_model/gear_model_trail_test.cc ${gear_model_dir}/tests/gear_model/gear_model/gear_model_frame_gpu_test.cc
  ${gear_model_dir}/tests/gte/gte/gte_reference.cc
  LIBS qel::testkit_gear_model qel::gpu qel::devices)
target_include_directories(game_gear_model_frame_tests PRIVATE ${gear_model_dir})

qel_add_module_test(game_gear_model_tests MODULE qel_test_module_gear_model SOURCES
  ${gear_model_dir}/tests/gear_model/gear_model/gear_model_actors_test.cc ${gear_model_dir}/tests/gear_model/gear_model/gear_model_script_test.cc
  ${gear_model_dir}/tests/gte/gte/gte_reference.cc
  LIBS qel::testkit_gear_model qel::gpu qel::devices)
target_include_directories(game_gear_model_tests PRIVATE ${gear_model_dir})

qel_add_module_test(game_gear_model_command_tests MODULE qel_test_module_gear_model_commands SOURCES
  ${gear_model_dir}/tests/gear_model/gear_model/gear_model_commands_test.cc ${gear_model_dir}/tests/gear_model/gear_model/gear_model_detach_test.cc
  ${gear_model_dir}/tests/gear_model/gear_model/gear_model_host_test.cc ${gear_model_dir}/tests/gte/gte/gte_reference.cc
  LIBS qel::testkit_gear_model qel::gpu qel::devices)
target_include_directories(game_gear_model_command_tests PRIVATE ${gear_model_dir})

qel_add_benchmark(bench_gear_model SOURCES ${gear_model_dir}/tests/gear_model/gear_model/gear_model_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_gear_model qel::testkit_gear_model)
if(TARGET bench_gear_model)
  target_include_directories(bench_gear_model PRIVATE ${gear_model_dir})
endif()

qel_add_benchmark(bench_gear_model_frame SOURCES ${gear_model_dir}/tests/gear_model/gear_model/gear_model_frame_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_gear_model_frames qel::testkit_gear_model)
if(TARGET bench_gear_model_frame)
  target_include_directories(bench_gear_model_frame PRIVATE ${gear_model_dir})
endif()

qel_add_benchmark(bench_gear_model_tweens SOURCES ${gear_model_dir}/tests/gear_model/gear_model/gear_model_tween_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_gear_model_commands qel::testkit_gear_model)
if(TARGET bench_gear_model_tweens)
  target_include_directories(bench_gear_model_tweens PRIVATE ${gear_model_dir})
endif()
