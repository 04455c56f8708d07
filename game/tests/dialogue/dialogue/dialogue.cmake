# The dialogue suite: the LZSS unpacker and the text resources, the message windows with their
# queue, drawing and per-character reveal, in a translated test module with the real GPU device
# behind it (end to end to video memory and the displayed picture); and the benchmark of four
# windows revealing at once.
set(dialogue_game_sources
  runtime/interrupts.cc runtime/loop.cc runtime/arithmetic.cc
  system/heap.cc system/events.cc system/gpu_queue.cc system/gpu_image.cc system/gpu_env.cc
  system/gpu_prim.cc system/gpu_vsync.cc
  hooks/text_substitution.cc hooks/menu_text.cc
  dialogue/text_resources.cc dialogue/text_tables.cc dialogue/window.cc dialogue/window_draw.cc
  dialogue/text_reveal.cc dialogue/glyph_choice.cc)
list(TRANSFORM dialogue_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_dialogue STUB_EXPORTS PARTS 2 SOURCES
  ${dialogue_game_sources}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/dialogue/dialogue/dialogue_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/gpu_queue_workers.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/mode_dispatch_restart.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/dialogue/dialogue/dialogue_entries.cc)

qel_add_module_test(game_dialogue_tests MODULE qel_test_module_dialogue SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/host/glyph_reference.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/dialogue/dialogue/dialogue_text_resources_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/dialogue/dialogue/dialogue_window_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/dialogue/dialogue/dialogue_draw_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/dialogue/dialogue/dialogue_reveal_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/dialogue/dialogue/dialogue_screen_test.cc
  LIBS qel::devices qel::locale)

qel_add_benchmark(bench_dialogue
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/dialogue/dialogue/dialogue_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_dialogue qel::devices)
