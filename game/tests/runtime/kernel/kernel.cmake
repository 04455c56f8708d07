# The kernel suite: the game program's entry points, interrupt dispatch, waits, arithmetic,
# adapters, heap and events, run inside translated test modules.
set(kernel_game_sources
  ${CMAKE_CURRENT_SOURCE_DIR}/runtime/entry.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/runtime/interrupts.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/runtime/loop.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/runtime/code_identity.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/runtime/arithmetic.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/runtime/adapters.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/heap.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/events.cc)

# The kernel with test doubles for the subsystems it reaches (boot, the mode loop, dispatch).
qel_add_test_module(qel_test_module_kernel PARTS 2 SOURCES
  ${kernel_game_sources}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/runtime/kernel/kernel_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/runtime/kernel/kernel_routines.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/runtime/kernel/kernel_entries.cc)

qel_add_module_test(game_kernel_tests MODULE qel_test_module_kernel SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/runtime/kernel/kernel_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/runtime/kernel/kernel_heap_test.cc)

# The shipped program as it links today: its exports and stand-ins.
if(TARGET qel_game_program)
  qel_add_module_test(game_kernel_program_tests MODULE qel_game_program SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/runtime/kernel/kernel_program_test.cc
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/runtime/kernel/battle_objects_program_test.cc)
endif()

qel_add_benchmark(bench_game_kernel
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/runtime/kernel/kernel_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_kernel)
