# The field control suite: player control and its commands, and the frame's contact stages (the
# controlled actor's contacts with the platform polygon test, the other actors' positions, the
# talk and touch triggers) in a translated test module, on actor records, script code and models
# the test lays out; the per-frame motion update, the scratchpad, rand, the battle overlay's
# read-ahead, the encounter window's draw and the pad queue's clearing are logging doubles.
set(field_control_game_sources
  field/actors/player_control.cc field/frame/contact.cc field/frame/platform.cc
  field/frame/positions.cc field/frame/triggers.cc
  field/actors/record.cc field/actors/vectors.cc field/actors/query_commands.cc
  field/actors/facing_commands.cc field/view/camera.cc
  field/actors/walk_mesh.cc battle/plane_height.cc
  field/script/core.cc field/script/operands.cc field/script/requests.cc
  runtime/loop.cc runtime/code_identity.cc runtime/arithmetic.cc runtime/not_yet_built.cc
  system/heap.cc system/console_printf.cc system/gpu_util.cc
  system/geometry_vector.cc system/geometry_transform.cc system/geometry_matrix.cc
  gte/arithmetic.cc gte/commands.cc gte/transfers.cc)
list(TRANSFORM field_control_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
# The panorama drawer behind gpu_draw_panorama, with the reveal ring its wide bands go to.
list(APPEND field_control_game_sources ${CMAKE_CURRENT_SOURCE_DIR}/hooks/panorama.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/hooks/wide_view.cc)

qel_add_test_module(qel_test_module_field_control STUB_EXPORTS PARTS 4 SOURCES
  ${field_control_game_sources} ${QEL_DISPATCH_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/control/field_control_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/mode_dispatch_restart.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/control/field_control_entries.cc)

qel_add_module_test(game_field_control_tests MODULE qel_test_module_field_control SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/control/field_control_player_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/control/field_control_contact_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/control/field_control_triggers_test.cc
  LIBS qel::testkit_field)
