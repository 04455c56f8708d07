# The member change and name entry screens' frames suite: the member change status panels (their
# blocks, build and drawing) with the bit test, and both screens' frame routines (the pad read,
# the soft reset, the flip, each screen's drawing in its order, the fade and the show), in a
# translated test module built on the widget suite's module (the real GPU device, heap, sprite
# sheet and text renderer double) with the screens' widget routines, the real pad queue and the
# menu frame suite's doubles of the vertical blank, the soft reset and the sound driver; and the
# benchmark of a member change frame with its nine status panels shown.
include(${CMAKE_CURRENT_LIST_DIR}/../widgets/menu_widgets_sources.cmake)
set(menu_screen_frames_game_sources
  member_change/panel_opening.cc member_change/labels_and_markers.cc
  menu/screens/name_entry_input_and_view.cc menu/view_zoom.cc
  member_change/status_panel.cc menu/screens/screen_frames.cc member_change/frame.cc system/pad.cc
  menu/frames.cc
  tests/menu/frame/menu_frame_world.cc
  tests/menu/screen_frames/menu_screen_frames_entries.cc)
list(TRANSFORM menu_screen_frames_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_menu_screen_frames STUB_EXPORTS PARTS 2 SOURCES
  ${menu_widgets_game_sources} ${menu_screen_frames_game_sources})

qel_add_module_test(game_menu_screen_frames_tests MODULE qel_test_module_menu_screen_frames
  SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/screen_frames/menu_screen_frames_status_panel_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/screen_frames/menu_screen_frames_frame_test.cc
  LIBS qel::devices qel::testkit_slice qel::toolkit_testkit)
target_compile_definitions(game_menu_screen_frames_tests PRIVATE
  MENU_SCREEN_FRAMES_GOLDEN="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden"
  MENU_SCREEN_FRAMES_TEST_OUTPUT="${CMAKE_CURRENT_BINARY_DIR}/menu-screen-frames-output")

qel_add_benchmark(bench_menu_screen_frames
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/screen_frames/menu_screen_frames_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_menu_screen_frames qel::devices qel::core)
