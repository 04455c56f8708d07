# The menu suite: the menu mode's main routine with its debug selection and loading, its state
# record, the menu sounds, the view's zoom start and the bit tests, in a translated test module
# that stands on the mode suite's world (a staged disc, the recorded console, the dispatchers)
# with doubles for the screens' mains, the mode selection and the sound driver; the game
# program entering the menu mode from a synthetic disc through the real runtime; and the
# debug selection's frame benchmark.
set(menu_game_sources
  runtime/interrupts.cc runtime/loop.cc runtime/arithmetic.cc runtime/code_identity.cc
  system/heap.cc system/heap_report.cc system/events.cc system/clib.cc system/pad.cc
  system/gpu_queue.cc system/gpu_image.cc system/gpu_env.cc system/gpu_vsync.cc system/gpu_prim.cc
  system/console.cc system/console_printf.cc system/cd_stubs.cc
  system/geometry_transform.cc system/geometry_matrix.cc system/geometry_vector.cc
  gte/arithmetic.cc gte/commands.cc gte/transfers.cc dialogue/text_resources.cc
  menu/menu_mode.cc menu/debug_selection.cc menu/frames.cc menu/menu_sounds_and_bits.cc
  tests/mode/mode/mode_world.cc tests/shared/module/gpu_queue_workers.cc tests/shared/module/mode_dispatch_restart.cc
  tests/menu/menu/menu_world.cc tests/menu/menu/menu_entries.cc)
list(TRANSFORM menu_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_menu STUB_EXPORTS PARTS 2 SOURCES ${menu_game_sources})

qel_add_module_test(game_menu_tests MODULE qel_test_module_menu SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/menu/menu_mode_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/menu/menu_debug_selection_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/menu/menu_sounds_test.cc)

qel_add_benchmark(bench_menu
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/menu/menu_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_menu)

# The game program with doubles for what is not built yet, booted from a synthetic disc into the
# kernel menu, from which the menu mode is entered.
if(TARGET qel_game_program)
  # The member change screen's main is the double's, in place of its own.
  set(menu_program_sources ${QEL_GAME_SOURCES})
  list(FILTER menu_program_sources EXCLUDE REGEX "/member_change/main\\.cc$")
  qel_add_game_module(qel_test_module_menu_program PARTS 16 SOURCES ${menu_program_sources}
    ${QEL_DISPATCH_SOURCES} ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/menu/menu_program_doubles.cc)
  qel_add_module_test(game_menu_program_tests MODULE qel_test_module_menu_program
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/menu/menu_program_test.cc
    LIBS qel::game_boot qel::testkit_disc qel::devices)
endif()
