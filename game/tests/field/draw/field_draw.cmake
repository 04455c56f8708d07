# The field draw suite: the draw blocks, the frame's fade stage and the dimmed menu picture, the
# fades, screen pieces, video-memory helpers with the picture and rectangle commands, the picture
# overlay, pointer, markers and matrix helpers, in a translated test module with the real GPU
# device behind it (end to end to video memory) and the field kit's synthetic overlay.
set(field_draw_game_sources
  field/draw_blocks.cc field/fade_stage.cc field/menu_dimmed.cc
  field/view/fades.cc field/view/screen_effects.cc field/view/vram.cc field/view/picture.cc
  field/view/markers.cc
  field/script/core.cc field/script/operands.cc
  runtime/interrupts.cc runtime/loop.cc runtime/code_identity.cc runtime/arithmetic.cc
  runtime/not_yet_built.cc
  system/heap.cc system/events.cc system/console_printf.cc system/clib.cc
  system/gpu_queue.cc system/gpu_image.cc system/gpu_env.cc system/gpu_prim.cc
  system/gpu_vsync.cc system/gpu_util.cc
  system/geometry_vector.cc system/geometry_transform.cc system/geometry_matrix.cc
  gte/arithmetic.cc gte/commands.cc gte/transfers.cc)
list(TRANSFORM field_draw_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
# The panorama drawer behind gpu_draw_panorama, with the reveal ring its wide bands go to.
list(APPEND field_draw_game_sources ${CMAKE_CURRENT_SOURCE_DIR}/hooks/panorama.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/hooks/wide_view.cc)

qel_add_test_module(qel_test_module_field_draw STUB_EXPORTS PARTS 4 SOURCES
  ${field_draw_game_sources} ${QEL_DISPATCH_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/draw/field_draw_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/mode_dispatch_restart.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/draw/field_draw_entries.cc)

qel_add_module_test(game_field_draw_tests MODULE qel_test_module_field_draw SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/draw/field_draw_blocks_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/draw/field_draw_fades_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/draw/field_draw_screen_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/draw/field_draw_vram_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/draw/field_draw_markers_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/draw/field_draw_gpu_test.cc
  LIBS qel::testkit_field qel::devices)
