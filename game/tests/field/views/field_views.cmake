# The field views suite: the camera hand-over to the host, the widened-view test of a model
# instance, the actor view and the wide-view actor redraw, with the game's own actor sprite pass,
# the landed instance tests and wide-view tests of the hooks, on the real geometry unit and
# library, in a translated test module whose sprite drawers, camera octant, model replay and
# saved ranges are doubles.
set(field_views_game_sources
  field/frame/host_camera.cc field/frame/wide_instance.cc field/frame/actor_view.cc
  field/frame/wide_actor_redraw.cc field/frame/actor_sprites.cc field/frame/matrices.cc
  hooks/field_instances.cc hooks/wide_view.cc hooks/transform_records.cc
  field/instances.cc field/view/markers.cc field/actors/vectors.cc
  field/script/core.cc field/script/operands.cc models/morphing.cc
  runtime/loop.cc runtime/code_identity.cc runtime/arithmetic.cc runtime/not_yet_built.cc
  system/heap.cc system/console_printf.cc system/clib.cc system/gpu_image.cc
  system/geometry_vector.cc system/geometry_transform.cc system/geometry_matrix.cc
  system/geometry_light.cc
  gte/arithmetic.cc gte/commands.cc gte/transfers.cc)
list(TRANSFORM field_views_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_field_views STUB_EXPORTS PARTS 2 SOURCES
  ${field_views_game_sources} ${QEL_DISPATCH_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/views/field_views_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/mode_dispatch_restart.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/views/field_views_entries.cc)

qel_add_module_test(game_field_views_tests MODULE qel_test_module_field_views SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/views/field_views_camera_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/views/field_views_instance_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/views/field_views_actor_view_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/views/field_views_redraw_test.cc
  LIBS qel::testkit_field)
