# The arena's sound voices heard: the voices and the view's positional update in a translated
# module with every sound driver source, booted by the real runtime with the sound device; the
# voice volume registers and the captured sound follow depth and screen x, and a stop releases.
set(arena_voices_heard_dir ${CMAKE_CURRENT_SOURCE_DIR})
file(GLOB arena_voices_heard_driver_sources CONFIGURE_DEPENDS ${arena_voices_heard_dir}/sound/*.cc
  ${arena_voices_heard_dir}/gte/*.cc)
set(arena_voices_heard_game_sources
  runtime/entry.cc runtime/loop.cc runtime/interrupts.cc runtime/arithmetic.cc
  runtime/code_identity.cc runtime/not_yet_built.cc system/events.cc system/sound.cc
  system/sound_start.cc system/clib.cc system/geometry_transform.cc arena/sound_voices.cc
  tests/sound/sound/sound_test_support.cc tests/shared/module/mode_dispatch_restart.cc
  tests/arena/voices_heard/arena_voices_heard_entries.cc)
list(TRANSFORM arena_voices_heard_game_sources PREPEND ${arena_voices_heard_dir}/)

qel_add_test_module(qel_test_module_arena_voices_heard SOURCES
  ${arena_voices_heard_game_sources} ${arena_voices_heard_driver_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_arena_voices_heard_tests MODULE qel_test_module_arena_voices_heard SOURCES
  ${arena_voices_heard_dir}/tests/arena/voices_heard/arena_voices_heard_test.cc
  ${arena_voices_heard_dir}/tests/sound/sound/sound_heard.cc
  LIBS qel::devices qel::testkit_sound)
target_include_directories(game_arena_voices_heard_tests PRIVATE ${arena_voices_heard_dir})
