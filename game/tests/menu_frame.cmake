# The menu frame suite: the frame loop with its three screens' drawing lists, the play-time
# window, notices, the yes/no question, the command and choice windows with their list drawers
# and the disc prompt, in a translated test module built on the widget suite's entries and
# fixture (the real GPU device, a synthetic sprite sheet and text renderer), with doubles for the
# vertical blank (driving a pad script), the sound driver, the random byte, the soft reset, the
# card routines and the disc number; and the benchmark of a full main-menu frame.
set(menu_frame_game_sources
  menu/frame_loop.cc menu/play_time.cc menu/notices.cc menu/yes_no_question.cc
  menu/command_and_choice_windows.cc menu/file_screen.cc menu/menu_sounds_and_bits.cc
  menu/panels_and_quads.cc menu/labels.cc menu/pointers.cc menu/movers.cc menu/quad_tinting.cc
  menu/panel_drawing.cc menu/label_marker_drawing.cc
  member_change/blocks.cc member_change/panels.cc member_change/labels_and_fade.cc
  item_shop/drawing.cc item_shop/panels.cc item_shop/list_cursors.cc gear_shop/labels.cc
  sprite/sheet.cc sprite/draw.cc models/images.cc dialogue/text_resources.cc
  runtime/interrupts.cc runtime/loop.cc runtime/arithmetic.cc
  system/heap.cc system/events.cc system/clib.cc system/pad.cc
  system/gpu_queue.cc system/gpu_image.cc system/gpu_env.cc system/gpu_prim.cc system/gpu_util.cc
  system/geometry_vector.cc system/geometry_transform.cc system/geometry_matrix.cc
  gte/arithmetic.cc gte/commands.cc gte/transfers.cc
  tests/menu_widgets_world.cc tests/gpu_queue_workers.cc tests/mode_dispatch_restart.cc
  tests/menu_widgets_entries.cc tests/menu_frame_world.cc tests/menu_frame_entries.cc)
list(TRANSFORM menu_frame_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_menu_frame STUB_EXPORTS PARTS 2 SOURCES
  ${menu_frame_game_sources})

qel_add_module_test(game_menu_frame_tests MODULE qel_test_module_menu_frame SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu_frame_loop_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu_frame_notice_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu_frame_window_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu_frame_scene_test.cc
  LIBS qel::devices)
target_include_directories(game_menu_frame_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

qel_add_benchmark(bench_menu_frame
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu_frame_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_menu_frame qel::devices qel::core)
