# The field view suite: the camera's shared routines, the field frame's camera phase with the
# actors' facing, and the camera's script commands run by the event interpreter, in a translated
# test module on the field kit's synthetic overlay, walk meshes and actor records.
set(field_view_game_sources
  field/view/camera.cc field/view/camera_turns.cc field/view/camera_frame.cc field/view/camera_follow.cc
  field/view/camera_view.cc field/view/facing.cc field/view/camera_points.cc
  field/view/camera_commands.cc field/view/camera_screen.cc field/view/camera_stores.cc
  field/script/core.cc field/script/operands.cc
  field/actors/walk_mesh.cc field/actors/vectors.cc battle/plane_height.cc
  runtime/loop.cc runtime/code_identity.cc runtime/arithmetic.cc runtime/not_yet_built.cc
  system/heap.cc system/console_printf.cc system/clib.cc system/gpu_util.cc
  system/geometry_vector.cc system/geometry_transform.cc system/geometry_matrix.cc
  gte/arithmetic.cc gte/commands.cc gte/transfers.cc)
list(TRANSFORM field_view_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
# The panorama drawer behind gpu_draw_panorama, with the reveal ring its wide bands go to.
list(APPEND field_view_game_sources ${CMAKE_CURRENT_SOURCE_DIR}/hooks/panorama.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/hooks/wide_view.cc)

qel_add_test_module(qel_test_module_field_view STUB_EXPORTS PARTS 8 SOURCES
  ${field_view_game_sources} ${QEL_DISPATCH_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/view/field_view_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/mode_dispatch_restart.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/view/field_view_entries.cc)

qel_add_module_test(game_field_view_tests MODULE qel_test_module_field_view SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/view/field_view_camera_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/view/field_view_frame_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/view/field_view_facing_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/view/field_view_commands_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/view/field_view_stores_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/view/field_view_trace_test.cc
  LIBS qel::testkit_field)
if(TARGET game_field_view_tests)
  target_compile_definitions(game_field_view_tests PRIVATE
    QEL_FIELD_VIEW_TRACE_FILE="${CMAKE_CURRENT_SOURCE_DIR}/tests/field/view/field_view_trace.txt")
endif()
