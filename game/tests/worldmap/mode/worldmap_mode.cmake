# The world-map mode suite: the main routine's entry, area choice, handler sequence and exits,
# the frame loop's steps, pauses and end, and the menu visit, in one translated test module with
# the real heap, actor slots, GPU library and dispatch over the world kit's overlay, the GPU
# device behind it, and doubles for the handlers, one scripted actor, the pad queue, the stream,
# the CD file calls, the mode switch, sound, sprites, the layers' buffers and the menu; and the
# benchmark of the frame loop's own steps.
set(worldmap_mode_sources
  worldmap/main.cc worldmap/frame_loop.cc worldmap/menu_visit.cc worldmap/actor_slots.cc
  dialogue/text_resources.cc
  system/heap.cc system/clib.cc system/events.cc system/gpu_queue.cc system/gpu_image.cc
  system/gpu_env.cc system/gpu_prim.cc system/gpu_util.cc system/geometry_transform.cc
  gte/arithmetic.cc gte/commands.cc gte/transfers.cc
  runtime/loop.cc runtime/interrupts.cc runtime/arithmetic.cc runtime/code_identity.cc
  runtime/not_yet_built.cc
  tests/worldmap/mode/worldmap_mode_doubles.cc tests/worldmap/mode/worldmap_mode_entries.cc)
list(TRANSFORM worldmap_mode_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_worldmap_mode STUB_EXPORTS SOURCES ${worldmap_mode_sources}
  ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_worldmap_mode_tests MODULE qel_test_module_worldmap_mode SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/mode/worldmap_main_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/mode/worldmap_frame_loop_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/mode/worldmap_menu_visit_test.cc
  LIBS qel::devices qel::testkit_worldmap)
if(TARGET game_worldmap_mode_tests)
  target_include_directories(game_worldmap_mode_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()

qel_add_benchmark(bench_worldmap_mode SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap/mode/worldmap_mode_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_worldmap_mode qel::devices qel::testkit_worldmap)
if(TARGET bench_worldmap_mode)
  target_include_directories(bench_worldmap_mode PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${CMAKE_CURRENT_SOURCE_DIR})
endif()
