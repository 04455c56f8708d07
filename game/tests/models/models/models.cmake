# The models suite: relocation, packet building with its prepare routines, the model drawer, the
# depth-ordered, lit, depth-cued and environment-mapped draw loops, model images through the GPU
# queue and vertex morphing, in one translated test module on models the kit's model builder
# lays out, with doubles of the wide view's reveals; end to end frames checked against a host
# model of the face rules and drawn through the real GPU device; and its benchmark.
set(models_dir ${CMAKE_CURRENT_SOURCE_DIR})
file(GLOB models_game_sources CONFIGURE_DEPENDS ${models_dir}/models/*.cc ${models_dir}/gte/*.cc
  ${models_dir}/system/geometry*.cc)
list(APPEND models_game_sources
  ${models_dir}/runtime/loop.cc ${models_dir}/runtime/arithmetic.cc
  ${models_dir}/runtime/code_identity.cc ${models_dir}/runtime/not_yet_built.cc
  ${models_dir}/system/heap.cc ${models_dir}/system/console_printf.cc
  ${models_dir}/system/gpu_prim.cc ${models_dir}/system/gpu_queue.cc
  ${models_dir}/system/gpu_image.cc ${models_dir}/system/events.cc
  ${models_dir}/runtime/interrupts.cc
  ${models_dir}/hooks/saved_ranges.cc ${models_dir}/hooks/wide_view.cc
  ${models_dir}/hooks/transform_records.cc
  ${models_dir}/tests/shared/module/mode_dispatch_restart.cc ${models_dir}/tests/models/models/models_world.cc
  ${models_dir}/tests/models/models/models_entries.cc)

qel_add_test_module(qel_test_module_models STUB_EXPORTS PARTS 4 SOURCES
  ${models_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_models_tests MODULE qel_test_module_models SOURCES
  ${models_dir}/tests/models/models/models_relocation_test.cc ${models_dir}/tests/models/models/models_packets_test.cc
  ${models_dir}/tests/models/models/models_drawing_test.cc ${models_dir}/tests/models/models/models_loops_test.cc
  ${models_dir}/tests/models/models/models_end_to_end_test.cc ${models_dir}/tests/models/models/models_reference.cc
  ${models_dir}/tests/models/models/models_lighting_test.cc ${models_dir}/tests/models/models/models_images_test.cc
  ${models_dir}/tests/models/models/models_morphing_test.cc ${models_dir}/tests/models/models/models_envmap_test.cc
  ${models_dir}/tests/gte/gte/gte_reference.cc
  LIBS qel::testkit_models qel::gpu qel::devices)
target_include_directories(game_models_tests PRIVATE ${models_dir})

qel_add_benchmark(bench_models SOURCES ${models_dir}/tests/models/models/models_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_models qel::testkit_models)
if(TARGET bench_models)
  target_include_directories(bench_models PRIVATE ${models_dir})
endif()
