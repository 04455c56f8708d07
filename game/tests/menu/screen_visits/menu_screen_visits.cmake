# The member change and name entry screens' visits suite: both screens' main routines on the kit's
# menu data with every routine of theirs real (the frames, status panels, widgets, labels, names,
# grid and view), in a translated test module built on the widget suite's module (the real GPU
# device, heap, sprite sheet and text renderer double) with the real pad queue, the menu frame
# suite's doubles of the vertical blank (which queues the test's pad states), the soft reset and
# the sound driver, and the menu screens suite's doubles of the disc's files, the effect bank
# calls and the translation hooks. The pictures at chosen frames are held against the host's
# compositing of the kit's cells and against golden pictures.
include(${CMAKE_CURRENT_LIST_DIR}/../widgets/menu_widgets_sources.cmake)
set(menu_screen_visits_game_sources
  menu/resources.cc menu/screens/common.cc member_change/main.cc
  menu/screens/name_entry_main.cc menu/screens/name_entry_grid.cc menu/screens/name_entry_name.cc
  member_change/panel_opening.cc member_change/labels_and_markers.cc
  menu/screens/name_entry_input_and_view.cc menu/view_zoom.cc member_change/status_panel.cc
  menu/screens/screen_frames.cc menu/frames.cc member_change/frame.cc system/pad.cc
  tests/menu/frame/menu_frame_world.cc tests/menu/screens/menu_screens_file_doubles.cc
  tests/menu/screen_visits/menu_screen_visits_entries.cc)
list(TRANSFORM menu_screen_visits_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_menu_screen_visits STUB_EXPORTS PARTS 2 SOURCES
  ${menu_widgets_game_sources} ${menu_screen_visits_game_sources})

qel_add_module_test(game_menu_screen_visits_tests MODULE qel_test_module_menu_screen_visits
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/screen_visits/menu_screen_visits_test.cc
  LIBS qel::devices qel::testkit_slice qel::testkit_menu qel::toolkit_testkit)
target_compile_definitions(game_menu_screen_visits_tests PRIVATE
  MENU_SCREEN_VISITS_GOLDEN="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden"
  MENU_SCREEN_VISITS_TEST_OUTPUT="${CMAKE_CURRENT_BINARY_DIR}/menu-screen-visits-output")
