# The field frame suite: the field's main routine (start-up, display, map entry, resumption,
# music choice, fade-in, the frame loop with its pauses), the frame bracket with the music
# loader's step, the pad, play-record and gear-riding lock steps, and the frame's stages with
# the frame end, in a translated test module whose every callee is a logging double.
set(field_frame_game_sources
  field/main.cc field/frame.cc field/frame_bracket.cc field/input.cc
  runtime/loop.cc runtime/code_identity.cc runtime/arithmetic.cc runtime/not_yet_built.cc)
list(TRANSFORM field_frame_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_field_frame STUB_EXPORTS PARTS 4 SOURCES
  ${field_frame_game_sources} ${QEL_DISPATCH_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/frame/field_frame_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/mode_dispatch_restart.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/frame/field_frame_entries.cc)

qel_add_module_test(game_field_frame_tests MODULE qel_test_module_field_frame SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/frame/field_frame_bracket_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/frame/field_frame_input_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/frame/field_frame_stages_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/frame/field_frame_main_test.cc
  LIBS qel::testkit_field)
