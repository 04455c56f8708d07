# The field actor movement suite: the player walks, moves, turn-and-moves, straight walks, wander
# and the jump arc and fall, run by the event interpreter in a translated test module on the
# field kit's synthetic overlay, walk meshes and actor records (the actor commands suite's
# fixture); the animation start, the departure record and rand are doubles that log their calls
# or answer from cells.
set(field_actor_moves_game_sources
  field/actors/player_walk.cc field/actors/move_commands.cc field/actors/turn_move_commands.cc
  field/actors/walk_commands.cc field/actors/jump_commands.cc field/actors/placement.cc
  field/actors/record.cc field/actors/walk_mesh.cc field/actors/vectors.cc battle/plane_height.cc
  field/script/core.cc field/script/operands.cc field/script/control_flow.cc
  runtime/loop.cc runtime/code_identity.cc runtime/arithmetic.cc runtime/not_yet_built.cc
  system/heap.cc system/console_printf.cc system/gpu_util.cc
  system/geometry_vector.cc system/geometry_transform.cc system/geometry_matrix.cc
  gte/arithmetic.cc gte/commands.cc gte/transfers.cc)
list(TRANSFORM field_actor_moves_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
# The panorama drawer behind gpu_draw_panorama, with the reveal ring its wide bands go to.
list(APPEND field_actor_moves_game_sources ${CMAKE_CURRENT_SOURCE_DIR}/hooks/panorama.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/hooks/wide_view.cc)

qel_add_test_module(qel_test_module_field_actor_moves STUB_EXPORTS PARTS 4 SOURCES
  ${field_actor_moves_game_sources} ${QEL_DISPATCH_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/actor_moves/field_actor_moves_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/mode_dispatch_restart.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/actor_moves/field_actor_moves_entries.cc)

qel_add_module_test(game_field_actor_moves_tests MODULE qel_test_module_field_actor_moves
  SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/actor_moves/field_actor_player_walk_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/actor_moves/field_actor_move_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/actor_moves/field_actor_turn_move_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/actor_moves/field_actor_walk_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/actor_moves/field_actor_jump_test.cc
  LIBS qel::testkit_field)
