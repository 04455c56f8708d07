# The field exits suite: the exit snapshot with its two restore passes, the teardown, the exit
# and mode-change script commands with the departure and game-data records and the exit block
# test, and the exit dispatch with the in-place map change and the exits to other modes, in a
# translated test module whose every other callee is a logging double.
set(field_exits_game_sources
  field/snapshot.cc field/teardown.cc field/exit_commands.cc field/exit_dispatch.cc
  field/script/operands.cc system/clib.cc
  runtime/loop.cc runtime/code_identity.cc runtime/arithmetic.cc runtime/not_yet_built.cc)
list(TRANSFORM field_exits_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_field_exits STUB_EXPORTS PARTS 4 SOURCES
  ${field_exits_game_sources} ${QEL_DISPATCH_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/exits/field_exits_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/exits/field_exits_entries.cc)

qel_add_module_test(game_field_exits_tests MODULE qel_test_module_field_exits SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/exits/field_exits_snapshot_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/exits/field_exits_teardown_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/exits/field_exits_commands_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/exits/field_exits_dispatch_test.cc
  LIBS qel::testkit_field)
