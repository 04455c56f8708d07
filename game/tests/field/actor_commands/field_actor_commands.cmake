# The field actor commands suite: the actors' state, facing, query, placement and shake commands
# run by the event interpreter in a translated test module, on the field kit's synthetic overlay,
# walk meshes and actor records; the music stream, sound effect, CD calls and the dialogue
# windows' owner search are doubles that log their calls or answer from cells.
set(field_actor_commands_game_sources
  field/actors/state_commands.cc field/actors/facing_commands.cc field/actors/query_commands.cc
  field/actors/placement.cc field/actors/shake_commands.cc
  field/actors/record.cc field/actors/walk_mesh.cc field/actors/vectors.cc battle/plane_height.cc
  field/script/core.cc field/script/operands.cc field/script/control_flow.cc
  field/view/camera.cc sprite/resource.cc
  runtime/loop.cc runtime/code_identity.cc runtime/arithmetic.cc runtime/not_yet_built.cc
  system/heap.cc system/console_printf.cc system/clib.cc system/gpu_util.cc
  system/geometry_vector.cc system/geometry_transform.cc system/geometry_matrix.cc
  gte/arithmetic.cc gte/commands.cc gte/transfers.cc)
list(TRANSFORM field_actor_commands_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
# The panorama drawer behind gpu_draw_panorama, with the reveal ring its wide bands go to.
list(APPEND field_actor_commands_game_sources ${CMAKE_CURRENT_SOURCE_DIR}/hooks/panorama.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/hooks/wide_view.cc)

qel_add_test_module(qel_test_module_field_actor_commands STUB_EXPORTS PARTS 4 SOURCES
  ${field_actor_commands_game_sources} ${QEL_DISPATCH_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/actor_commands/field_actor_commands_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/mode_dispatch_restart.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/actor_commands/field_actor_commands_entries.cc)

qel_add_module_test(game_field_actor_commands_tests MODULE qel_test_module_field_actor_commands
  SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/actor_commands/field_actor_state_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/actor_commands/field_actor_facing_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/actor_commands/field_actor_queries_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/actor_commands/field_actor_placement_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/actor_commands/field_actor_shake_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/actor_commands/field_actor_trace_test.cc
  LIBS qel::testkit_field)
if(TARGET game_field_actor_commands_tests)
  target_compile_definitions(game_field_actor_commands_tests PRIVATE
    QEL_FIELD_ACTOR_TRACE_FILE="${CMAKE_CURRENT_SOURCE_DIR}/tests/field/actor_commands/field_actor_trace.txt")
endif()
