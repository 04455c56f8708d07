# The boot suite: the boot sequence with its sound start-up, the soft reset and the heap report,
# run in a translated test module whose doubles mark the subsystems boot reaches; and the
# shipped program booted from a synthetic disc through the real runtime.
set(boot_game_sources
  runtime/entry.cc runtime/interrupts.cc runtime/loop.cc runtime/arithmetic.cc
  runtime/not_yet_built.cc
  system/boot.cc system/boot_entry.cc system/boot_reset.cc system/sound_start.cc
  system/heap.cc system/heap_report.cc system/events.cc system/pad.cc system/card.cc
  system/task.cc system/clib.cc system/sound.cc system/console.cc system/console_printf.cc
  system/gpu_queue.cc system/gpu_image.cc system/gpu_env.cc system/gpu_vsync.cc system/gpu_prim.cc
  system/geometry_matrix.cc system/geometry_transform.cc system/geometry_light.cc
  system/geometry_vector.cc gte/arithmetic.cc gte/commands.cc gte/transfers.cc)
list(TRANSFORM boot_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_boot PARTS 4 SOURCES
  ${boot_game_sources}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/boot_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/gpu_worker_dispatch.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/boot_entries.cc)

qel_add_module_test(game_boot_tests MODULE qel_test_module_boot SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/boot_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/boot_reset_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/heap_report_test.cc
  LIBS qel::game_boot qel::testkit_disc)

# The kernel's own stand-ins, named by their codes (0xF000 + n), for the runtime's stub names.
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/runtime/not_yet_built.cc standin_lines
  REGEX "not_built\\([0-9]+\\)")
set(kernel_stub_names "")
foreach(line ${standin_lines})
  if(line MATCHES "([A-Za-z_0-9]+)\\([^()]*\\)[^{]*{ not_built\\(([0-9]+)\\)")
    math(EXPR code "61440 + ${CMAKE_MATCH_2}")
    string(APPEND kernel_stub_names "${code} ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
set(QEL_KERNEL_STUB_NAMES ${CMAKE_BINARY_DIR}/game/kernel_stub_names.txt)
file(WRITE ${QEL_KERNEL_STUB_NAMES} "${kernel_stub_names}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/runtime/not_yet_built.cc)

if(TARGET qel_game_program)
  qel_add_module_test(game_boot_program_tests MODULE qel_game_program
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/boot_program_test.cc
    LIBS qel::game_boot qel::testkit_disc)
  target_compile_definitions(game_boot_program_tests PRIVATE
    QEL_DISPATCH_STUB_NAMES_FILE="${QEL_DISPATCH_STUB_NAMES}"
    QEL_KERNEL_STUB_NAMES_FILE="${QEL_KERNEL_STUB_NAMES}")
endif()
