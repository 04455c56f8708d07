# The game sources of the menu widget suite's module, which the menu frame suite's module builds
# on (read by both suites, whichever comes first).
include_guard(GLOBAL)
set(menu_widgets_game_sources
  menu/panels_and_quads.cc menu/labels.cc menu/pointers.cc menu/movers.cc menu/quad_tinting.cc
  menu/panel_drawing.cc menu/label_marker_drawing.cc
  member_change/blocks.cc member_change/panels.cc member_change/labels_and_fade.cc
  item_shop/drawing.cc item_shop/panels.cc item_shop/list_cursors.cc gear_shop/labels.cc
  sprite/sheet.cc sprite/draw.cc models/images.cc dialogue/text_resources.cc
  runtime/interrupts.cc runtime/loop.cc runtime/arithmetic.cc
  system/heap.cc system/events.cc system/clib.cc
  system/gpu_queue.cc system/gpu_image.cc system/gpu_env.cc system/gpu_prim.cc
  system/gpu_util.cc
  system/geometry_vector.cc system/geometry_transform.cc system/geometry_matrix.cc
  gte/arithmetic.cc gte/commands.cc gte/transfers.cc
  tests/menu/widgets/menu_widgets_world.cc tests/shared/module/gpu_queue_workers.cc tests/shared/module/mode_dispatch_restart.cc
  tests/menu/widgets/menu_widgets_entries.cc)
list(TRANSFORM menu_widgets_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
