# The gamelib suite: pads, task lists, the C library and the sound, movie-decoder and card
# library calls, run inside one translated test module.
qel_add_test_module(qel_test_module_gamelib STUB_EXPORTS PARTS 2 SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/runtime/loop.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/runtime/interrupts.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/runtime/arithmetic.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/heap.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/events.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/pad.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/task.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/clib.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/sound.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/movie_decoder.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/card.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/gamelib/gamelib_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/gamelib/gamelib_entries.cc)

qel_add_module_test(game_gamelib_tests MODULE qel_test_module_gamelib SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/gamelib/gamelib_pad_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/gamelib/gamelib_task_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/gamelib/gamelib_clib_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/gamelib/gamelib_sdk_test.cc)
