# The draw-trace suite: the geometry library, the graphics library and the movie decoder library
# in a translated module hosted by the runtime's import services with the real GPU and movie
# decoder devices; projections reach traced primitives and decoded macroblocks movie pictures.
set(trace_game_sources
  runtime/loop.cc runtime/interrupts.cc runtime/arithmetic.cc
  system/events.cc system/gpu_queue.cc system/gpu_image.cc system/gpu_env.cc system/gpu_prim.cc
  system/geometry_matrix.cc system/geometry_transform.cc system/geometry_light.cc
  system/geometry_vector.cc gte/arithmetic.cc gte/commands.cc gte/transfers.cc
  system/movie_decoder.cc
  tests/system/trace/trace_world.cc tests/shared/module/gpu_queue_workers.cc tests/system/trace/trace_entries.cc
  hooks/wide_view.cc hooks/transform_records.cc hooks/model_replay.cc tests/hooks/reveals/reveals_world.cc)
list(TRANSFORM trace_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_trace STUB_EXPORTS PARTS 2 SOURCES ${trace_game_sources})

# The traced movie blocks are also rebuilt by the enhanced renderer's movie path, on lavapipe.
qel_add_module_test(game_trace_tests MODULE qel_test_module_trace SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/trace/trace_end_to_end_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/gte/gte/gte_reference.cc
  LIBS qel::devices qel::render qel::render_testkit ENVIRONMENT "${QEL_GPU_TEST_ENVIRONMENT}")
target_include_directories(game_trace_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
