# The field music suite: the music change with its streamed wave bank and the shared wave bank,
# the sound effects and the three emitter slots, the frame's positional-sound stage, and the
# sound and music script commands run by the event interpreter, in a translated test module
# whose CD, stream ring, heap and sound driver are logging doubles, on the field kit's synthetic
# overlay and actor records.
set(field_music_game_sources
  field/view/music.cc field/view/sound_effects.cc field/view/sound_stage.cc
  field/view/sound_commands.cc field/view/music_commands.cc field/view/camera.cc
  field/script/core.cc field/script/operands.cc
  field/actors/vectors.cc mode/mode_services.cc
  runtime/loop.cc runtime/code_identity.cc runtime/arithmetic.cc runtime/not_yet_built.cc
  system/console_printf.cc system/clib.cc system/gpu_util.cc
  system/geometry_vector.cc system/geometry_transform.cc system/geometry_matrix.cc
  gte/arithmetic.cc gte/commands.cc gte/transfers.cc)
list(TRANSFORM field_music_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
# The panorama drawer behind gpu_draw_panorama, with the reveal ring its wide bands go to.
list(APPEND field_music_game_sources ${CMAKE_CURRENT_SOURCE_DIR}/hooks/panorama.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/hooks/wide_view.cc)

qel_add_test_module(qel_test_module_field_music STUB_EXPORTS PARTS 4 SOURCES
  ${field_music_game_sources} ${QEL_DISPATCH_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/music/field_music_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/mode_dispatch_restart.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/music/field_music_entries.cc)

qel_add_module_test(game_field_music_tests MODULE qel_test_module_field_music SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/music/field_music_stream_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/music/field_music_emitters_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/music/field_music_commands_test.cc
  LIBS qel::testkit_field)

# End to end: the game program booted from a synthetic disc through the real runtime, CD drive
# and sound device, the movie mode's double playing a field music change or running the
# positional-sound stage; the captured audio has the track's notes at their pitches, and the
# emitter's pan and distance.
if(TARGET qel_game_program)
  qel_add_game_module(qel_test_module_field_music_heard PARTS 16 SOURCES
    ${QEL_GAME_SOURCES_BUT_MOVIE_MODE}
    ${QEL_DISPATCH_SOURCES} ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/music/field_music_heard_doubles.cc)
  qel_add_module_test(game_field_music_heard_tests MODULE qel_test_module_field_music_heard
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/music/field_music_heard_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/sound/sound/sound_heard.cc
    LIBS qel::game_boot qel::testkit_disc qel::testkit_sound qel::testkit_field qel::devices)
  target_compile_definitions(game_field_music_heard_tests PRIVATE
    QEL_DISPATCH_DIGEST_GROUPS_FILE="${QEL_DISPATCH_DIGEST_GROUPS}")
endif()
