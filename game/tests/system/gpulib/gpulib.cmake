# The graphics-library suite: the GPU queue and drawing sync, images and ordering tables, the
# environments, vertical sync, primitives and TIM images, utilities, the panorama and texture
# scroll, the battle draw buffers and the debug console with its printf, in a translated module.
qel_add_test_module(qel_test_module_gpulib STUB_EXPORTS PARTS 2 SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/runtime/loop.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/runtime/interrupts.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/runtime/arithmetic.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/events.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/heap.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/gpu_queue.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/gpu_image.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/gpu_env.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/gpu_vsync.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/gpu_prim.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/gpu_util.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/gpu_panorama.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/gpu_draw_buffers.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/console.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/console_printf.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/gpulib/gpulib_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/gpu_queue_workers.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/gpulib/gpulib_entries.cc)

qel_add_module_test(game_gpulib_tests MODULE qel_test_module_gpulib SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/gpulib/gpulib_queue_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/gpulib/gpulib_env_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/gpulib/gpulib_prim_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/gpulib/console_test.cc
  LIBS qel::gpu)
