# The sound suite: the sound driver's memory pool, sound memory map and voice ownership, run
# inside one translated test module with the kernel's events and interrupt delivery.
qel_add_test_module(qel_test_module_sound STUB_EXPORTS SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/runtime/loop.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/runtime/interrupts.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/events.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/sound/memory_pool.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/sound/spu_memory_map.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/sound/voices.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound_entries.cc)

qel_add_module_test(game_sound_tests MODULE qel_test_module_sound SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound_pool_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound_memory_map_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound_voices_test.cc)
