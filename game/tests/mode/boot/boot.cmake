# The boot suite: the boot sequence with its sound start-up (on the driver's own pool and sound
# memory map), the soft reset and the heap report, run in a translated test module whose doubles
# mark the subsystems boot reaches; and the shipped program booted from a synthetic disc through
# the real runtime.
set(boot_game_sources
  runtime/entry.cc runtime/interrupts.cc runtime/loop.cc runtime/arithmetic.cc
  runtime/not_yet_built.cc
  system/boot.cc system/boot_entry.cc system/boot_reset.cc system/sound_start.cc
  system/heap.cc system/heap_report.cc system/events.cc system/pad.cc system/card.cc
  system/task.cc system/clib.cc system/sound.cc system/console.cc system/console_printf.cc
  system/gpu_queue.cc system/gpu_image.cc system/gpu_env.cc system/gpu_vsync.cc system/gpu_prim.cc
  system/geometry_matrix.cc system/geometry_transform.cc system/geometry_light.cc
  system/geometry_vector.cc gte/arithmetic.cc gte/commands.cc gte/transfers.cc
  sound/memory_pool.cc sound/spu_memory_map.cc)
list(TRANSFORM boot_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_boot PARTS 4 SOURCES
  ${boot_game_sources}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/mode/boot/boot_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/gpu_queue_workers.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/mode/boot/boot_entries.cc)

qel_add_module_test(game_boot_tests MODULE qel_test_module_boot SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/mode/boot/boot_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/mode/boot/boot_reset_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/mode/boot/heap_report_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/mode/boot/module_start_test.cc
  LIBS qel::game_boot qel::testkit_disc)

if(TARGET qel_game_program)
  qel_add_module_test(game_boot_program_tests MODULE qel_game_program
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/mode/boot/boot_program_test.cc
    LIBS qel::game_boot qel::testkit_disc)
  add_dependencies(game_boot_program_tests game_stub_list)
  target_compile_definitions(game_boot_program_tests PRIVATE QEL_STUB_LIST_FILE="${QEL_STUB_LIST}")
endif()
