# The field drawing suite: the frame's compass, model instance (with the morph step) and actor
# sprite stages (task lists, the actors' sprites and gear models, the sprite animation step and
# the shadows), on the real geometry unit, library and markers, in a translated test module whose
# sprite, task, model drawing, gear model, camera and graphics queue callees are logging doubles.
set(field_drawing_game_sources
  field/frame/compass.cc field/frame/model_instances.cc field/frame/morph_step.cc
  field/frame/sprite_pass.cc field/frame/actor_sprites.cc field/frame/shadows.cc
  field/frame/matrices.cc
  field/instances.cc field/view/markers.cc field/actors/vectors.cc
  field/script/core.cc field/script/operands.cc models/morphing.cc
  runtime/loop.cc runtime/code_identity.cc runtime/arithmetic.cc runtime/not_yet_built.cc
  system/heap.cc system/console_printf.cc system/clib.cc system/gpu_image.cc
  system/geometry_vector.cc system/geometry_transform.cc system/geometry_matrix.cc
  system/geometry_light.cc
  gte/arithmetic.cc gte/commands.cc gte/transfers.cc)
list(TRANSFORM field_drawing_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_field_drawing STUB_EXPORTS PARTS 4 SOURCES
  ${field_drawing_game_sources} ${QEL_DISPATCH_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/drawing/field_drawing_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/mode_dispatch_restart.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/drawing/field_drawing_entries.cc)

qel_add_module_test(game_field_drawing_tests MODULE qel_test_module_field_drawing SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/drawing/field_drawing_instances_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/drawing/field_drawing_sprites_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/drawing/field_drawing_shadows_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/drawing/field_drawing_compass_test.cc
  LIBS qel::testkit_field)
