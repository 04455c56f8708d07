# The arena entry suite: the arena mode's entry and frame driver, its coroutine, parameters,
# settings and progress, and its display buffers and layers, in a translated test module whose
# doubles stand for the system layer's devices, the sound driver and the arena presentation;
# the same module run by the real runtime through two arena visits with save states; and the
# driver frame's benchmark.
set(arena_entry_game_sources
  runtime/entry.cc runtime/interrupts.cc runtime/loop.cc runtime/arithmetic.cc
  system/heap.cc system/events.cc system/gpu_prim.cc system/gpu_image.cc
  arena/coroutine.cc arena/mode_entry.cc arena/frame.cc arena/parameters.cc arena/display.cc
  arena/fixed_tables.cc arena/words.cc
  arena/fighter_files.cc)
list(TRANSFORM arena_entry_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_arena_entry PARTS 2 SOURCES
  ${arena_entry_game_sources}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/arena/entry/arena_entry_doubles.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/arena/entry/arena_entry_entries.cc)

qel_add_module_test(game_arena_entry_tests MODULE qel_test_module_arena_entry SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/arena/entry/arena_entry_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/arena/entry/arena_visits_test.cc
  LIBS qel::session qel::devices qel::testkit_arena)
if(TARGET game_arena_entry_tests)
  # The host reads the arena's addresses from its header.
  target_include_directories(game_arena_entry_tests PRIVATE ${QEL_SCHEMA_GENERATED}/include)
endif()

qel_add_benchmark(bench_game_arena_entry
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/arena/entry/arena_entry_bench.cc
  LIBS qel_testkit qel::session "$<LINK_GROUP:RESCAN,qel_game_native,qel_test_module_arena_entry>")
