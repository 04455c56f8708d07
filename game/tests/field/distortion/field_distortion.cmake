# The field distortion suite: the screen distortion's buffers, targets and commands with the
# frame's ripple stage, the screen band and display-mode commands, the fade, colour, clip, fog,
# column and drift commands, the status panel's build and frame stage and the compass grid's
# quads, in a translated test module with the real GPU device behind it (the rippled picture
# drawn out to video memory) and the field kit's synthetic overlay and tables.
set(field_distortion_game_sources
  field/view/distortion.cc field/view/screen_band.cc field/view/look_commands.cc
  field/view/status_panel.cc field/view/compass_grid.cc
  field/frame/distortion_stage.cc field/frame/status_panel_stage.cc
  field/view/fades.cc field/view/vram.cc field/view/markers.cc field/draw_blocks.cc
  field/images.cc field/actors/vectors.cc sprite/colour.cc
  field/script/core.cc field/script/operands.cc
  runtime/interrupts.cc runtime/loop.cc runtime/code_identity.cc runtime/arithmetic.cc
  runtime/not_yet_built.cc
  system/heap.cc system/events.cc system/console_printf.cc system/clib.cc
  system/gpu_queue.cc system/gpu_image.cc system/gpu_env.cc system/gpu_prim.cc
  system/gpu_vsync.cc system/gpu_util.cc
  system/geometry_vector.cc system/geometry_transform.cc system/geometry_matrix.cc
  gte/arithmetic.cc gte/commands.cc gte/transfers.cc)
list(TRANSFORM field_distortion_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_field_distortion STUB_EXPORTS PARTS 4 SOURCES
  ${field_distortion_game_sources} ${QEL_DISPATCH_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/distortion/field_distortion_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/mode_dispatch_restart.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/distortion/field_distortion_entries.cc)

qel_add_module_test(game_field_distortion_tests MODULE qel_test_module_field_distortion SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/distortion/field_distortion_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/distortion/field_distortion_commands_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/distortion/field_distortion_panel_test.cc
  LIBS qel::testkit_field qel::devices)
