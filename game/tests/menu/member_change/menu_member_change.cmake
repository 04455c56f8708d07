# The member change and name entry widgets suite: the panels' opening, growth and drawing part by
# part, the label images and layers, the name images, the row marker, the menu sounds, the pad
# read into input codes, a name's code count and image, the notice labels and the view's zoom,
# and a scene of them with the status panels on the test kit's layouts and figures, in a
# translated test module built on the widget suite's module (the real GPU device, heap, sprite
# sheet and text renderer double) with doubles of the pad and the sound driver; and the
# benchmark of a panel's opening frame with the label layers.
include(${CMAKE_CURRENT_LIST_DIR}/../widgets/menu_widgets_sources.cmake)
set(menu_member_change_game_sources
  member_change/panel_opening.cc member_change/labels_and_markers.cc member_change/status_panel.cc
  menu/screens/name_entry_input_and_view.cc menu/view_zoom.cc
  tests/menu/member_change/menu_member_change_world.cc
  tests/menu/member_change/menu_member_change_entries.cc)
list(TRANSFORM menu_member_change_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_menu_member_change STUB_EXPORTS PARTS 2 SOURCES
  ${menu_widgets_game_sources} ${CMAKE_CURRENT_SOURCE_DIR}/system/gpu_vsync.cc
  ${menu_member_change_game_sources})

qel_add_module_test(game_menu_member_change_tests MODULE qel_test_module_menu_member_change
  SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/member_change/menu_member_change_panels_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/member_change/menu_member_change_labels_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/member_change/menu_member_change_input_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/member_change/menu_member_change_scene_test.cc
  LIBS qel::devices qel::testkit_slice qel::testkit_menu qel::toolkit_testkit)
target_compile_definitions(game_menu_member_change_tests PRIVATE
  MENU_MEMBER_CHANGE_GOLDEN="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden"
  MENU_MEMBER_CHANGE_TEST_OUTPUT="${CMAKE_CURRENT_BINARY_DIR}/menu-member-change-output")

qel_add_benchmark(bench_menu_member_change
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/member_change/menu_member_change_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_menu_member_change qel::devices qel::core)
