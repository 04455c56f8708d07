# The menu frame suite: the frame loop with its three screens' drawing lists, the play-time
# window, notices, the yes/no question, the command and choice windows with their list drawers
# and the disc prompt, in a translated test module built on the widget suite's entries and
# fixture (the real GPU device, a synthetic sprite sheet and text renderer), with doubles for the
# vertical blank (driving a pad script), the sound driver, the random byte, the soft reset, the
# card routines and the disc number; and the benchmark of a full main-menu frame.
include(${CMAKE_CURRENT_LIST_DIR}/menu_frame_sources.cmake)

qel_add_test_module(qel_test_module_menu_frame STUB_EXPORTS PARTS 2 SOURCES
  ${menu_widgets_game_sources} ${menu_frame_game_sources}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/frame/menu_frame_export.cc)

qel_add_module_test(game_menu_frame_tests MODULE qel_test_module_menu_frame SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/frame/menu_frame_loop_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/frame/menu_frame_notice_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/frame/menu_frame_window_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/frame/menu_frame_scene_test.cc
  LIBS qel::devices qel::testkit_slice)

qel_add_benchmark(bench_menu_frame
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/frame/menu_frame_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_menu_frame qel::devices qel::core)
