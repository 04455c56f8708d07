# The mode suite: the mode switch with its fatal error screen, the game data and party files, the
# shared services and the kernel menu, in a translated test module whose doubles stand for the
# CD file system, the sound driver and the dispatchers; the game program booted from a synthetic
# disc into its first mode through the real runtime; and the unpack benchmark.
set(mode_game_sources
  runtime/interrupts.cc runtime/loop.cc runtime/arithmetic.cc runtime/code_identity.cc
  system/heap.cc system/heap_report.cc system/events.cc system/clib.cc system/pad.cc
  system/gpu_queue.cc system/gpu_image.cc system/gpu_env.cc system/gpu_vsync.cc system/gpu_prim.cc
  system/console.cc system/console_printf.cc system/cd_stubs.cc
  mode/mode_switch.cc mode/fatal_error.cc mode/game_data.cc mode/party_files.cc
  mode/mode_services.cc mode/kernel_menu.cc dialogue/text_resources.cc)
list(TRANSFORM mode_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_mode STUB_EXPORTS PARTS 2 SOURCES
  ${mode_game_sources}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/mode/mode/mode_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/gpu_queue_workers.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/mode/mode/mode_entries.cc)

qel_add_module_test(game_mode_tests MODULE qel_test_module_mode SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/mode/mode/mode_switch_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/mode/mode/mode_fatal_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/mode/mode/mode_game_data_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/mode/mode/mode_party_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/mode/mode/mode_kernel_menu_test.cc)

qel_add_benchmark(bench_mode
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/mode/mode/mode_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_mode)

# The game program with doubles for what is not built yet, booted from a synthetic disc: the
# movie mode's main routine and the world map's sky routine, which the synthetic world map
# enters at the address the two share, stand in for their files.
if(TARGET qel_game_program)
  set(mode_program_sources ${QEL_GAME_SOURCES_BUT_MOVIE_MODE})
  list(FILTER mode_program_sources EXCLUDE REGEX "/worldmap/sky\\.cc$")
  qel_add_game_module(qel_test_module_mode_program PARTS 16 SOURCES
    ${mode_program_sources} ${QEL_DISPATCH_SOURCES} ${CMAKE_CURRENT_SOURCE_DIR}/tests/mode/mode/mode_program_doubles.cc)
  qel_add_module_test(game_mode_program_tests MODULE qel_test_module_mode_program
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/mode/mode/mode_program_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/mode/mode/mode_digests_test.cc
    LIBS qel::game_boot qel::testkit_disc)
  target_compile_definitions(game_mode_program_tests PRIVATE
    QEL_DISPATCH_DIGEST_GROUPS_FILE="${QEL_DISPATCH_DIGEST_GROUPS}")
endif()
