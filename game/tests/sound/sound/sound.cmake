# The sound suite: the sound driver's memory pool, sound memory map, voice ownership, transfer
# queue and wave banks, run inside one translated test module with the kernel's events, interrupt
# delivery and the sound library; the same module booted by the real runtime with the sound
# device, loading a synthetic wave bank into sound memory; and sequence playback, modulators and
# slides in a second module with the real dispatchers.
set(sound_game_sources
  runtime/entry.cc runtime/loop.cc runtime/interrupts.cc runtime/not_yet_built.cc
  system/events.cc system/sound.cc system/sound_start.cc
  sound/memory_pool.cc sound/spu_memory_map.cc sound/voices.cc sound/transfer_queue.cc
  sound/wave_banks.cc)
list(TRANSFORM sound_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_sound SOURCES
  ${sound_game_sources}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound/sound/sound_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound/sound/sound_test_support.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound/sound/sound_error_log.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/mode_dispatch_restart.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound/sound/sound_entries.cc)

qel_add_module_test(game_sound_tests MODULE qel_test_module_sound SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound/sound/sound_pool_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound/sound/sound_memory_map_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound/sound/sound_voices_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound/sound/sound_transfer_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound/sound/sound_wave_bank_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound/sound/sound_runtime_test.cc
  LIBS qel::devices qel::testkit_sound)

set(sound_seq_game_sources
  runtime/loop.cc runtime/interrupts.cc runtime/arithmetic.cc runtime/code_identity.cc
  runtime/not_yet_built.cc system/events.cc system/sound.cc system/sound_start.cc
  sound/memory_pool.cc sound/spu_memory_map.cc sound/voices.cc sound/transfer_queue.cc
  sound/wave_banks.cc sound/playback.cc sound/modulators.cc)
list(TRANSFORM sound_seq_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_sound_seq STUB_EXPORTS SOURCES
  ${sound_seq_game_sources} ${QEL_DISPATCH_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound/sound/sound_seq_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound/sound/sound_test_support.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound/sound/sound_error_log.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound/sound/sound_seq_entries.cc)

qel_add_module_test(game_sound_seq_tests MODULE qel_test_module_sound_seq SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound/sound/sound_playback_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound/sound/sound_modulator_test.cc
  LIBS qel::testkit_sound qel_dispatch_map_reader)
if(TARGET game_sound_seq_tests)
  target_compile_definitions(game_sound_seq_tests PRIVATE
    QEL_DISPATCH_MAP_FILE="${QEL_DISPATCH_MAP}" QEL_DISPATCH_STUB_NAMES="${QEL_DISPATCH_STUB_NAMES}"
    QEL_DISPATCH_DIGEST_GROUPS="${QEL_DISPATCH_DIGEST_GROUPS}")
endif()

# The driver tick, voice output and the sequence commands in a third module with every driver
# source and the real dispatchers; the same module booted by the real runtime with the sound
# device plays synthetic music into a captured WAV file.
file(GLOB sound_driver_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/sound/*.cc)
set(sound_tick_game_sources
  runtime/entry.cc runtime/loop.cc runtime/interrupts.cc runtime/arithmetic.cc
  runtime/code_identity.cc runtime/not_yet_built.cc system/events.cc system/sound.cc
  system/sound_start.cc)
list(TRANSFORM sound_tick_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_sound_tick SOURCES
  ${sound_tick_game_sources} ${sound_driver_sources} ${QEL_DISPATCH_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound/sound/sound_test_support.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/mode_dispatch_restart.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound/sound/sound_tick_entries.cc)

qel_add_module_test(game_sound_tick_tests MODULE qel_test_module_sound_tick SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound/sound/sound_tick_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound/sound/sound_voice_output_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound/sound/sound_command_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound/sound/sound_output_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound/sound/sound_effects_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound/sound/sound_effect_bank_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound/sound/sound_heard.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound/sound/sound_heard_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound/sound/sound_effect_heard_test.cc
  LIBS qel::devices qel::testkit_sound)

qel_add_benchmark(bench_sound_tick
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound/sound/sound_tick_bench.cc
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound/sound/sound_heard.cc
  LIBS qel::devices qel::testkit_sound qel_testkit qel_game_native qel_test_module_sound_tick)
