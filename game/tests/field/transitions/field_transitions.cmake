# The field transitions suite: the game-data script commands with the draw of the encounter
# steps, the screen transitions, and the menu exit with the return from the menu, in a translated
# test module whose every other callee is a logging double.
set(field_transitions_game_sources
  field/game_data_commands.cc field/transitions.cc field/menu_exit.cc field/script/operands.cc
  system/gpu_prim.cc
  runtime/code_identity.cc runtime/arithmetic.cc runtime/not_yet_built.cc)
list(TRANSFORM field_transitions_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_field_transitions STUB_EXPORTS PARTS 2 SOURCES
  ${field_transitions_game_sources} ${QEL_DISPATCH_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/transitions/field_transitions_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/transitions/field_transitions_entries.cc)

qel_add_module_test(game_field_transitions_tests MODULE qel_test_module_field_transitions SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/transitions/field_game_data_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/transitions/field_transition_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/transitions/field_menu_exit_test.cc
  LIBS qel::testkit_field)
