# The sprites-on-screen suite: packet queues and uploads, frame building, part drawing with its
# presentation records, shadows and colour, in a translated test module with the scene hooks
# and the real GPU device behind it (end to end to video memory), and the frame benchmark.
set(sprite_screen_game_sources
  sprite/record.cc sprite/resource.cc sprite/movement.cc sprite/pending.cc sprite/facing.cc
  sprite/script.cc sprite/queue.cc sprite/frame.cc sprite/draw.cc sprite/shadow.cc
  sprite/colour.cc
  hooks/sprite_parts.cc hooks/sprite_alternatives.cc hooks/transform_records.cc
  runtime/interrupts.cc runtime/loop.cc runtime/arithmetic.cc runtime/code_identity.cc
  runtime/not_yet_built.cc
  system/heap.cc system/events.cc system/console_printf.cc system/clib.cc
  system/gpu_queue.cc system/gpu_image.cc system/gpu_env.cc system/gpu_prim.cc
  system/gpu_vsync.cc system/gpu_util.cc
  system/geometry_vector.cc system/geometry_transform.cc system/geometry_matrix.cc
  gte/arithmetic.cc gte/commands.cc gte/transfers.cc)
list(TRANSFORM sprite_screen_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_sprite_screen STUB_EXPORTS PARTS 4 SOURCES
  ${sprite_screen_game_sources} ${QEL_DISPATCH_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sprite/screen/sprite_screen_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/mode_dispatch_restart.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sprite/screen/sprite_screen_entries.cc)

qel_add_module_test(game_sprite_screen_tests MODULE qel_test_module_sprite_screen SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/gte/gte/gte_reference.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sprite/screen/sprite_queue_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sprite/screen/sprite_colour_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sprite/screen/sprite_frame_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sprite/screen/sprite_draw_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sprite/screen/sprite_shadow_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sprite/screen/sprite_screen_gpu_test.cc
  LIBS qel::testkit_sprite qel::devices)

qel_add_benchmark(bench_sprite_screen
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/sprite/screen/sprite_screen_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_sprite_screen qel::testkit_sprite qel::devices
    qel::core)
target_include_directories(game_sprite_screen_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
