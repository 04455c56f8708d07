# The hooks suite: text substitution, the menu's labels, words and letter rows and the glyph
# routines, in a translated test module with a double of the message windows' text reveal; the
# labels also end to end through the real GPU device; and the lookup and glyph benchmark.
set(hooks_game_sources
  runtime/interrupts.cc runtime/loop.cc runtime/arithmetic.cc
  system/heap.cc system/events.cc system/gpu_queue.cc
  hooks/text_substitution.cc hooks/menu_text.cc)
list(TRANSFORM hooks_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_hooks STUB_EXPORTS SOURCES
  ${hooks_game_sources}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/hooks/hooks/hooks_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/gpu_queue_workers.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/hooks/hooks/hooks_entries.cc)

qel_add_module_test(game_hooks_tests MODULE qel_test_module_hooks SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/host/glyph_reference.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/hooks/hooks/text_substitution_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/hooks/hooks/menu_text_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/hooks/hooks/glyph_test.cc
  LIBS qel::devices qel::locale)

qel_add_benchmark(bench_hooks
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/hooks/hooks/hooks_bench.cc
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/host/glyph_reference.cc
  LIBS qel_testkit qel_game_native qel_test_module_hooks)
